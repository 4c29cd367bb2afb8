% The self-test as it ships in build/matlab, where a user's install goes
% wrong: a function missing, shadowed by the folder for MATLAB ahead of the
% Octave modules (whose help files then run in the modules' place), a file
% that does not load, and, with stand-ins for the two facts it reads on a
% Mac (ismac and the xattr command), files quarantined, not quarantined and
% no xattr at all. Each failure is said once per function, with its cause,
% and stops the test before any case runs.
% Usage: octave-cli selftest_diagnosis.m MATLAB_DIR OCTAVE_MODULE_DIR SCRATCH_DIR
args = argv ();
[matlab_dir, octave_dir, scratch] = args{:};
if exist (scratch, 'dir')
  confirm_recursive_rmdir (false);
  rmdir (scratch, 's');
end
modules = {'boxclamp', 'ballshrink', 'pairstash'};
failures = {};
checks = 0;
initial_path = path ();
initial_shell_path = getenv ('PATH');

function folder = test_folder (scratch, name, matlab_dir, octave_dir, modules)
  % A folder with the self-test and its cases and the given Octave modules,
  % each with its help file.
  folder = fullfile (scratch, name);
  mkdir (folder);
  copyfile (fullfile (matlab_dir, 'conetools_selftest.m'), folder);
  copyfile (fullfile (matlab_dir, 'conetools_cases.txt'), folder);
  for m = 1:numel (modules)
    copyfile (fullfile (octave_dir, [modules{m} '.mex']), folder);
    copyfile (fullfile (octave_dir, [modules{m} '.m']), folder);
  end
end

function [said, err] = run_selftest ()
  % What the self-test prints, and the error it stops with, if any.
  err = [];
  said = evalc ('try, conetools_selftest (); catch e, err = e; end');
end

function text = first_lines (said)
  % Enough of what the self-test printed to show what went wrong.
  lines = strsplit (said, "\n");
  text = strjoin (lines(1:min (8, end)), "\n");
end

function problem = expect_stop (said, err, id, wanted, modules)
  % '' when the test stopped with id, saying each wanted text once per
  % function (%s stands for the function's name), and ran no case.
  problem = '';
  if isempty (err) || ! strcmp (err.identifier, id)
    problem = sprintf ('expected the error %s, got: %s', id, first_lines (said));
    return;
  end
  for k = 1:numel (wanted)
    for m = 1:numel (modules)
      text = strrep (wanted{k}, '%s', modules{m});
      if numel (strfind (err.message, text)) != 1
        problem = sprintf ('the error does not say "%s" once: %s', text, err.message);
        return;
      end
    end
  end
  if ! isempty (regexp (said, 'FAIL|passed', 'once'))
    problem = ['cases ran before the stop: ' first_lines(said)];
  end
end

% Missing: no module on the path.
checks += 1;
folder = test_folder (scratch, 'missing', matlab_dir, octave_dir, {});
addpath (folder);
[said, err] = run_selftest ();
problem = expect_stop (said, err, 'conetools:moduleUnusable', {'%s is not on the path: the host finds no %s.mex'}, modules);
if isempty (problem) && isempty (strfind (said, 'conetools_selftest: Octave '))
  problem = ['the host and release are not said first: ' first_lines(said)];
end
if ! isempty (problem), failures{end + 1} = ['missing modules: ' problem]; end
path (initial_path);

% The folder for MATLAB ahead of the Octave modules: its help files run in
% the modules' place, each with its own error, and the self-test names the
% platforms its folder holds files for.
checks += 1;
folder = test_folder (scratch, 'shadowed', matlab_dir, octave_dir, {});
addpath (octave_dir);
addpath (matlab_dir);
addpath (folder);
[said, err] = run_selftest ();
problem = expect_stop (said, err, 'conetools:moduleUnusable', ...
                       {['%s is shadowed: the host finds ' fullfile(matlab_dir, '%s.m')], '%s.mexa64, %s.mexmaca64'}, modules);
if ! isempty (problem), failures{end + 1} = ['shadowed by the folder for MATLAB: ' problem]; end
for m = 1:numel (modules)
  checks += 1;
  try
    feval (modules{m}, [3; 1; 0], int32 ([0; 2]), int32 ([0; 1]));
    failures{end + 1} = sprintf ('%s ran from the folder for MATLAB', modules{m});
  catch e
    compiled = fullfile (octave_dir, [modules{m} '.mex']);
    if ! strcmp (e.identifier, [modules{m} ':notCompiled']) || isempty (strfind (e.message, compiled)) ...
       || isempty (strfind (e.message, fullfile (matlab_dir, [modules{m} '.m'])))
      failures{end + 1} = sprintf ('%s''s help file, run in its place: %s: %s', modules{m}, e.identifier, e.message);
    end
  end
end
path (initial_path);

% A file that does not load: the host's own message for it, and nothing
% against the two that do.
checks += 1;
folder = test_folder (scratch, 'unloadable', matlab_dir, octave_dir, modules);
delete (fullfile (folder, 'boxclamp.mex'));
fid = fopen (fullfile (folder, 'boxclamp.mex'), 'w');
fprintf (fid, 'not a shared library\n');
fclose (fid);
addpath (folder);
[said, err] = run_selftest ();
problem = expect_stop (said, err, 'conetools:moduleUnusable', ...
                       {[fullfile(folder, '%s.mex') ' does not load or run here: the host says "']}, {'boxclamp'});
if isempty (problem) && ! isempty (regexp (err.message, 'ballshrink|pairstash', 'once'))
  problem = ['a loadable module is named: ' err.message];
end
if ! isempty (problem), failures{end + 1} = ['a file that does not load: ' problem]; end
path (initial_path);

% On a Mac, as ismac and a stand-in xattr tell it: quarantined, not
% quarantined, no xattr command.
folder = test_folder (scratch, 'mac folder''s name', matlab_dir, octave_dir, modules);
stand_ins = fullfile (scratch, 'stand-ins');
mkdir (stand_ins);
fid = fopen (fullfile (stand_ins, 'ismac.m'), 'w');
fprintf (fid, 'function mac = ismac ()\n  mac = true;\nend\n');
fclose (fid);
xattr_status = {'quarantined', 0; 'not quarantined', 1};
for k = 1:rows (xattr_status)
  checks += 1;
  bin = fullfile (scratch, ['bin-' num2str(k)]);
  mkdir (bin);
  fid = fopen (fullfile (bin, 'xattr'), 'w');
  fprintf (fid, '#!/bin/sh\n[ "$1 $2" = "-p com.apple.quarantine" ] || exit 2\nexit %d\n', xattr_status{k, 2});
  fclose (fid);
  system (['chmod +x ''' fullfile(bin, 'xattr') '''']);
  setenv ('PATH', [bin pathsep initial_shell_path]);
  addpath (folder);
  addpath (stand_ins);
  [said, err] = run_selftest ();
  if xattr_status{k, 2} == 0
    command = ['xattr -dr com.apple.quarantine ''' strrep(folder, '''', '''\''''') ''''];
    problem = expect_stop (said, err, 'conetools:quarantined', {command, 'shasum -a 256 -c SHA256SUMS'}, {''});
    if isempty (problem) && ! isempty (strfind (said, 'loads and runs'))
      problem = ['a module was called before the quarantine check: ' first_lines(said)];
    end
  elseif ! isempty (err) || isempty (strfind (said, ' 0 failed'))
    problem = ['the self-test did not run its cases: ' first_lines(said)];
  else
    problem = '';
  end
  if ! isempty (problem), failures{end + 1} = [xattr_status{k, 1} ': ' problem]; end
  path (initial_path);
end
checks += 1;
setenv ('PATH', fullfile (scratch, 'no-such-folder'));
addpath (folder);
addpath (stand_ins);
[said, err] = run_selftest ();
if ! isempty (err) || isempty (strfind (said, 'no xattr command here')) || isempty (strfind (said, ' 0 failed'))
  failures{end + 1} = ['no xattr: the self-test should note the skipped check and run its cases: ' first_lines(said)];
end
setenv ('PATH', initial_shell_path);
path (initial_path);

for k = 1:numel (failures)
  printf ('FAIL %s\n', failures{k});
end
printf ('self-test diagnosis: %d passed, %d failed\n', checks - numel (failures), numel (failures));
exit (numel (failures));
