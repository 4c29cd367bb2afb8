% Installs the package into a scratch prefix, loads it, runs "pkg test", and
% checks that help and lookfor find the functions.
% Usage: octave-cli package_test.m TARBALL SCRATCH_DIR
args = argv ();
[tarball, scratch] = args{:};
if exist (scratch, 'dir')
  confirm_recursive_rmdir (false);
  rmdir (scratch, 's');
end
mkdir (scratch);
pkg ('prefix', scratch, scratch);
pkg ('local_list', fullfile (scratch, 'octave_packages'));
pkg ('install', '-local', '-nodeps', tarball);
pkg ('load', 'conetools');
failures = 0;
report = evalc ('pkg test conetools');
% The self-test's own closing line, so that every run shows its count.
printf ('%s\n', regexp (report, '\d+ passed, \d+ failed', 'match', 'once'));
if isempty (regexp (report, 'PASS\s+1\s', 'once')) || isempty (regexp (report, 'FAIL\s+0\s', 'once'))
  printf ('FAIL pkg test conetools:\n%s\n', report);
  failures += 1;
end
topics = {'projection', 'boxclamp'; 'cone', 'ballshrink'; 'L-BFGS', 'pairstash'};
for k = 1:rows (topics)
  found = evalc (sprintf ('lookfor (''%s'')', topics{k, 1}));
  if isempty (strfind (found, topics{k, 2}))
    printf ('FAIL lookfor %s does not find %s\n', topics{k, 1}, topics{k, 2});
    failures += 1;
  end
end
for name = {'boxclamp', 'ballshrink', 'pairstash'}
  if isempty (strfind (evalc (['help ' name{1}]), 'Example'))
    printf ('FAIL help %s shows no help text\n', name{1});
    failures += 1;
  end
end
printf ('package: %d passed, %d failed\n', 7 - failures, failures);
exit (failures);
