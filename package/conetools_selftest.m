% CONETOOLS_SELFTEST  Run the package's own tests of boxclamp, ballshrink and pairstash.
%
%   failures = conetools_selftest ()
%
%   Runs the shared table of cases through the installed modules, then the
%   in-place and hostile-input checks, prints one line per failure and a
%   closing "N passed, M failed", and returns the number of failures.
%   "pkg test conetools" runs it.
function failures = conetools_selftest ()
  here = fileparts (mfilename ('fullpath'));
  failures = run_octave_tests ('', fullfile (here, 'cases'));
end

%!assert (conetools_selftest (), 0)
