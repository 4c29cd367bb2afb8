% Runs build_modules as a host with the mex command would (the stand-in mex,
% standin_mex.m), checks what it hands mex for GCC and for Microsoft's
% compiler, and runs the self-test on the modules built that way.
% Usage: octave-cli build_with_mex.m SOURCE_DIR OUT_DIR SELFTEST_DIR
args = argv ();
[src, out, selftest] = args{:};
addpath (src);
addpath (fileparts (mfilename ('fullpath')));
global standin_mex_calls standin_mex_record_only
failures = {};
passed = 0;

% What modules.mk says, read here on its own.
manifest = struct ();
for line = regexp (fileread (fullfile (src, 'modules.mk')), '\n', 'split')
  parts = regexp (line{1}, '^([A-Za-z0-9_]+) = (.*)$', 'tokens', 'once');
  if ~isempty (parts)
    manifest.(parts{1}) = strsplit (strtrim (parts{2}), ' ');
  end
end
gcc_flags = ['CXXFLAGS=$CXXFLAGS -std=c++17 ' strjoin(manifest.NUMERIC_FLAGS, ' ')];

function problem = check_call (call, name, manifest, src, out, flags)
  problem = '';
  sources = cellfun (@(f) fullfile (src, f), [manifest.([name '_ENTRY']), manifest.([name '_KERNEL']), ...
                     manifest.HOST_SOURCES, manifest.DIRECT_ADAPTER], 'UniformOutput', false);
  expected = [{'-R2017b', flags, '-DCONETOOLS_HOST_SIZES_64', '-outdir', out, '-output', name, ...
               ['-I' fullfile(src, manifest.INCLUDE_DIR{1})]}, sources];
  if ~isequal (call, expected)
    problem = sprintf ('mex got: %s\n     expected: %s', strjoin (call, ' '), strjoin (expected, ' '));
  end
end

% GCC and Clang: built for real, then the self-test on what was built.
standin_mex_calls = {};
standin_mex_record_only = false;
if exist (out, 'dir')
  confirm_recursive_rmdir (false);
  rmdir (out, 's');
end
build_modules (out, struct ('mex', @standin_mex, 'compiler', 'gcc', 'extension', 'mex'));
for k = 1:numel (manifest.MODULES)
  problem = check_call (standin_mex_calls{k}, manifest.MODULES{k}, manifest, src, out, gcc_flags);
  if isempty (problem), passed += 1; else, failures{end+1} = problem; end
end
copyfile (fullfile (selftest, 'conetools_selftest.m'), out);
copyfile (fullfile (selftest, 'conetools_cases.txt'), out);
addpath (out);
try
  if conetools_selftest () == 0, passed += 1; end
catch err
  failures{end+1} = ['the self-test on the modules built with mex: ' err.message];
end
rmpath (out);

% Microsoft's compiler: C++17 and precise floating point, no /arch option.
standin_mex_calls = {};
standin_mex_record_only = true;
build_modules (tempname (), struct ('mex', @standin_mex, 'compiler', 'msvc', 'extension', 'mexw64'));
msvc_flags = 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise';
for k = 1:numel (manifest.MODULES)
  problem = check_call (standin_mex_calls{k}(:)', manifest.MODULES{k}, manifest, src, standin_mex_calls{k}{5}, msvc_flags);
  if any (~cellfun (@isempty, strfind (standin_mex_calls{k}, '/arch')))
    problem = [problem ' an /arch option was passed'];
  end
  if isempty (problem), passed += 1; else, failures{end+1} = problem; end
end

for k = 1:numel (failures)
  printf ('FAIL %s\n', failures{k});
end
printf ('build_modules with mex: %d passed, %d failed\n', passed, numel (failures));
exit (numel (failures) > 0);
