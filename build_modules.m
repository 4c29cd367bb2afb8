% BUILD_MODULES  Compile boxclamp, ballshrink and pairstash with the host's own compiler command.
%
%   build_modules ()             builds into the folder "modules" beside this file
%   build_modules (out_dir)      builds into out_dir
%   built = build_modules (...)  also returns the paths of the built files
%   build_modules ('--print-manifest')  prints what each module is built from
%
%   For people who take the sources without make. In Octave it uses
%   "mkoctfile --mex"; in a host that has the "mex" command, that command.
%   Each module's help text is copied beside it, then the folder can be
%   added with addpath. The modules, their sources and the numeric flags come
%   from modules.mk beside this file.
function built = build_modules (out_dir)
  here = fileparts (mfilename ('fullpath'));
  manifest = read_manifest (fullfile (here, 'modules.mk'));
  in_octave = exist ('OCTAVE_VERSION', 'builtin') > 0;
  if in_octave
    adapter = manifest.OCTAVE_ADAPTER;
    extension = 'mex';
  else
    adapter = manifest.DIRECT_ADAPTER;
    extension = mexext ();
  end
  flags = strjoin ([{'-O2', '-std=c++17'}, manifest.NUMERIC_FLAGS], ' ');
  include = ['-I' fullfile(here, manifest.INCLUDE_DIR{1})];
  sources_of = @(name) [manifest.([name '_ENTRY']), manifest.([name '_KERNEL']), manifest.HOST_SOURCES, adapter];

  if nargin >= 1 && strcmp (out_dir, '--print-manifest')
    for name = manifest.MODULES
      printf ('%s: %s\n', name{1}, strjoin (sources_of (name{1}), ' '));
    end
    printf ('flags: %s\n', strjoin (manifest.NUMERIC_FLAGS, ' '));
    built = {};
    return;
  end
  if nargin < 1
    out_dir = fullfile (here, 'modules');
  end
  if ~exist (out_dir, 'dir')
    mkdir (out_dir);
  end
  built = {};
  objects = tempname ();
  mkdir (objects);
  previous = cd (objects);   % the compilers leave their object files here
  cleanup = onCleanup (@() cd (previous));
  for name = manifest.MODULES
    name = name{1};
    sources = cellfun (@(file) fullfile (here, file), sources_of (name), 'UniformOutput', false);
    target = fullfile (out_dir, [name '.' extension]);
    if in_octave
      [status, output] = system (sprintf ('CXXFLAGS="%s" "%s" --mex %s -o "%s" %s', flags, mkoctfile_path (), ...
                                          include, target, sprintf ('"%s" ', sources{:})));
      if status ~= 0
        error ('build_modules:compile', 'build_modules: compiling %s failed:\n%s', name, output);
      end
    else
      mex ('-outdir', out_dir, '-output', name, include, sources{:});
    end
    copyfile (fullfile (here, 'help', [name '.m']), out_dir);
    built{end+1} = target;
    fprintf ('built %s\n', target);
  end
  fprintf ('add them to the path with: addpath (''%s'')\n', out_dir);
end

function manifest = read_manifest (file)
  % The "NAME = words" lines of modules.mk, as a struct of cell arrays.
  manifest = struct ();
  lines = strsplit (fileread (file), "\n");
  for k = 1:numel (lines)
    parts = regexp (lines{k}, '^([A-Za-z0-9_]+) = (.*)$', 'tokens', 'once');
    if ~isempty (parts)
      manifest.(parts{1}) = strsplit (strtrim (parts{2}), ' ');
    end
  end
end

function path = mkoctfile_path ()
  % The mkoctfile that belongs to the running Octave.
  path = fullfile (OCTAVE_HOME (), 'bin', 'mkoctfile');
  if ~exist (path, 'file')
    path = 'mkoctfile';
  end
end
