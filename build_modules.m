% BUILD_MODULES  Compile boxclamp, ballshrink and pairstash with the host's own compiler command.
%
%   build_modules ()             builds into the folder "modules" beside this file
%   build_modules (out_dir)      builds into out_dir
%   built = build_modules (...)  also returns the paths of the built files
%
%   For people who take the sources without make. In Octave it uses
%   "mkoctfile --mex"; in a host that has the "mex" command, that command.
%   Each module's help text is copied beside it, then the folder can be
%   added with addpath.
function built = build_modules (out_dir)
  here = fileparts (mfilename ('fullpath'));
  if nargin < 1
    out_dir = fullfile (here, 'modules');
  end
  if ~exist (out_dir, 'dir')
    mkdir (out_dir);
  end
  host = {fullfile('host', 'host_errors.cpp')};
  entry = {fullfile('projection', 'projection_entry.cpp')};
  modules = {
    'boxclamp',   [{fullfile('projection', 'boxclamp.cpp')}, entry, ...
                   {fullfile('projection', 'max_norm_rule.cpp'), fullfile('projection', 'magnitude_heap.cpp'), ...
                    fullfile('projection', 'level_candidates.cpp')}]
    'ballshrink', [{fullfile('projection', 'ballshrink.cpp')}, entry, {fullfile('projection', 'euclidean_rule.cpp')}]
    'pairstash',  {fullfile('lbfgs', 'pairstash.cpp'), fullfile('lbfgs', 'insert_correction_pair.cpp')}
  };
  in_octave = exist ('OCTAVE_VERSION', 'builtin') > 0;
  if in_octave
    host{end+1} = fullfile ('host', 'adapter_octave.cpp');
    extension = 'mex';
    flags = '-O2 -std=c++17 -ffp-contract=off -fno-math-errno';
  else
    host{end+1} = fullfile ('host', 'adapter_direct.cpp');
    extension = mexext ();
  end
  built = {};
  objects = tempname ();
  mkdir (objects);
  previous = cd (objects);   % the compilers leave their object files here
  cleanup = onCleanup (@() cd (previous));
  for k = 1:size (modules, 1)
    name = modules{k, 1};
    sources = cellfun (@(file) fullfile (here, file), [modules{k, 2}, host], 'UniformOutput', false);
    target = fullfile (out_dir, [name '.' extension]);
    if in_octave
      [status, output] = system (sprintf ('CXXFLAGS="%s" "%s" --mex -o "%s" %s', flags, mkoctfile_path (), ...
                                          target, sprintf ('"%s" ', sources{:})));
      if status ~= 0
        error ('build_modules:compile', 'build_modules: compiling %s failed:\n%s', name, output);
      end
    else
      mex ('-outdir', out_dir, '-output', name, sources{:});
    end
    copyfile (fullfile (here, 'help', [name '.m']), out_dir);
    built{end+1} = target;
    fprintf ('built %s\n', target);
  end
  fprintf ('add them to the path with: addpath (''%s'')\n', out_dir);
end

function path = mkoctfile_path ()
  % The mkoctfile that belongs to the running Octave.
  path = fullfile (OCTAVE_HOME (), 'bin', 'mkoctfile');
  if ~exist (path, 'file')
    path = 'mkoctfile';
  end
end
