% Installs the package into a scratch prefix, loads it, runs "pkg test" (the
% self-test with the checks only Octave shows, help texts included, and the
% help texts' examples), and checks that lookfor finds the functions in the
% package's index. Given a third argument,
% also writes the bits of a seeded random layout's projections there
% (random_layout.m, beside this file), for comparison with another host's.
% Usage: octave-cli package_test.m TARBALL SCRATCH_DIR [LAYOUT_FILE]
args = argv ();
[tarball, scratch] = args{1:2};
if exist (scratch, 'dir')
  confirm_recursive_rmdir (false);
  rmdir (scratch, 's');
end
mkdir (scratch);
pkg ('prefix', scratch, scratch);
pkg ('local_list', fullfile (scratch, 'octave_packages'));
pkg ('install', '-local', '-nodeps', tarball);
pkg ('load', 'conetools');
failures = {};
checks = 0;
report = evalc ('pkg test conetools');
% The self-test's own closing line, so that every run shows its count.
printf ('%s\n', regexp (report, '\d+ passed, \d+ failed(, \d+ skipped)?', 'match', 'once'));
checks += 1;
if isempty (regexp (report, 'PASS\s+[1-9]\d*\s', 'once')) || isempty (regexp (report, 'FAIL\s+0\s', 'once'))
  failures{end + 1} = sprintf ('pkg test conetools:\n%s', report);
end
% A host with 64-bit indices makes every array of the case table, so the
% self-test must skip none as beyond this host.
checks += 1;
if double (sizemax ()) > 2^40 && ! isempty (strfind (report, 'cases whose arrays this host cannot make'))
  failures{end + 1} = 'the self-test skipped cases as beyond a host with 64-bit indices';
end
topics = {'projection', 'boxclamp'; 'cone', 'ballshrink'; 'L-BFGS', 'pairstash'};
for k = 1:rows (topics)
  checks += 1;
  found = evalc (sprintf ('lookfor (''%s'')', topics{k, 1}));
  if isempty (strfind (found, topics{k, 2}))
    failures{end + 1} = sprintf ('lookfor %s does not find %s', topics{k, 1}, topics{k, 2});
  end
end
if numel (args) > 2
  addpath (fileparts (mfilename ('fullpath')));
  random_layout (args{3});
end
for k = 1:numel (failures)
  printf ('FAIL %s\n', failures{k});
end
printf ('package: %d passed, %d failed\n', checks - numel (failures), numel (failures));
exit (numel (failures));
