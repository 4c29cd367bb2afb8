% RUN_OCTAVE_TESTS  Run every Octave-side test of the built modules.
%   failures = run_octave_tests(module_dir, cases_dir) runs the shared case
%   table through the modules in module_dir (those on the path when it is
%   empty) with the self-test that ships with the modules, then the checks
%   that only a real host can show (in-place writes, storage the host copies,
%   help texts), and prints a closing "N passed, M failed" line for each.
%   Returns the number of failures.
function failures = run_octave_tests(module_dir, cases_dir)
  if ~isempty(module_dir)
    addpath(module_dir);
  end
  addpath(fullfile(fileparts(mfilename('fullpath')), '..', '..', 'selftest'));
  failures = conetools_selftest(fullfile(cases_dir, 'projection.cases'), fullfile(cases_dir, 'pairstash.cases'));
  checks = [octave_checks(); hostile_inputs()];
  passed = 0;
  for k = 1:size(checks, 1)
    if isempty(checks{k, 2})
      passed += 1;
    else
      failures += 1;
      printf('FAIL octave_checks: %s: %s\n', checks{k, 1}, checks{k, 2});
    end
  end
  printf('octave checks: %d passed, %d failed\n', passed, size(checks, 1) - passed);
end
