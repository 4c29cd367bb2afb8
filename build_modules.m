% BUILD_MODULES  Compile boxclamp, ballshrink and pairstash with the host's own compiler command.
%
%   build_modules ()             builds into the folder "modules" beside this file
%   build_modules (out_dir)      builds into out_dir
%   built = build_modules (...)  also returns the paths of the built files
%   build_modules ('--print-manifest')  prints what each module is built from
%
%   For people who take the sources without make. In Octave it uses
%   "mkoctfile --mex"; in a host that has the "mex" command, that command,
%   for the current interface (64-bit sizes, separate real and imaginary
%   storage: mex -R2017b) with C++17 and the numeric flags that give every
%   build the same bits. The sources need GCC or Clang (on Windows, the
%   MinGW-w64 compiler). Each module's help text is copied beside it, then
%   the folder can be added with addpath. The modules, their sources and the
%   numeric flags come from modules.mk beside this file.
function built = build_modules (out_dir, host)
  % host, for tests only: a struct whose field mex is a function called in
  % place of the host's mex, with compiler ('gcc' or 'msvc') and extension.
  if nargin < 2
    host = struct ();
  end
  here = fileparts (mfilename ('fullpath'));
  manifest = read_manifest (fullfile (here, 'modules.mk'));
  in_octave = exist ('OCTAVE_VERSION', 'builtin') > 0 && ~isfield (host, 'mex');
  if in_octave
    adapter = manifest.OCTAVE_ADAPTER;
    extension = 'mex';
  else
    adapter = manifest.DIRECT_ADAPTER;
    if isfield (host, 'extension')
      extension = host.extension;
    else
      extension = mexext ();
    end
  end
  flags = strjoin ([{'-O2', '-std=c++17'}, manifest.NUMERIC_FLAGS], ' ');
  include = ['-I' fullfile(here, manifest.INCLUDE_DIR{1})];
  sources_of = @(name) [manifest.([name '_ENTRY']), manifest.([name '_KERNEL']), manifest.HOST_SOURCES, adapter];

  if nargin >= 1 && strcmp (out_dir, '--print-manifest')
    for name = manifest.MODULES
      fprintf ('%s: %s\n', name{1}, strjoin (sources_of (name{1}), ' '));
    end
    fprintf ('flags: %s\n', strjoin (manifest.NUMERIC_FLAGS, ' '));
    built = {};
    return;
  end
  if nargin < 1
    out_dir = fullfile (here, 'modules');
  end
  if ~exist (out_dir, 'dir')
    mkdir (out_dir);
  end
  % The compilers run in a folder of their own, so a folder named relative to
  % the current one is made absolute first.
  previous = cd (out_dir);
  out_dir = pwd ();
  cd (previous);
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
      build_with_mex (host, out_dir, name, include, manifest.NUMERIC_FLAGS, sources);
    end
    copyfile (fullfile (here, 'help', [name '.m']), out_dir);
    built{end+1} = target;
    fprintf ('built %s\n', target);
  end
  fprintf ('add them to the path with: addpath (''%s'')\n', out_dir);
end

function build_with_mex (host, out_dir, name, include, numeric, sources)
  % The host's mex for the current interface. Its own definition of the
  % interface query goes into every module it builds, so the sources carry none.
  if isfield (host, 'mex')
    run_mex = host.mex;
  else
    run_mex = @mex;
  end
  if isfield (host, 'compiler')
    compiler = host.compiler;
  else
    compiler = selected_compiler ();
  end
  if strcmp (compiler, 'msvc')
    % No /arch option: SSE2 on x64, where no fused multiply-add is formed.
    flags = 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise';
  else
    flags = ['CXXFLAGS=$CXXFLAGS -std=c++17 ' strjoin(numeric, ' ')];
  end
  run_mex ('-R2017b', flags, '-DCONETOOLS_HOST_SIZES_64', '-outdir', out_dir, '-output', name, include, sources{:});
end

function compiler = selected_compiler ()
  % 'msvc' when the C++ compiler chosen with "mex -setup C++" is Microsoft's.
  compiler = 'gcc';
  config = mex.getCompilerConfigurations ('C++', 'Selected');
  if ~isempty (config) && ~isempty (strfind (lower (config(1).ShortName), 'msvc'))
    compiler = 'msvc';
  end
end

function manifest = read_manifest (file)
  % The "NAME = words" lines of modules.mk, as a struct of cell arrays.
  manifest = struct ();
  lines = regexp (fileread (file), '\r?\n', 'split');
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
