% RUN_OCTAVE_TESTS  Run every Octave-side test of the built modules.
%   failures = run_octave_tests(module_dir, cases_dir) runs the shared case
%   table through the modules in module_dir (those on the path when it is
%   empty), then the checks that only a real
%   host can show (in-place writes, storage the host copies, help texts), and
%   prints a closing "N passed, M failed" line. Returns the number of failures.
function failures = run_octave_tests(module_dir, cases_dir)
  if ~isempty(module_dir)
    addpath(module_dir);
  end
  results = [0 0];
  for file = {'projection.cases', 'pairstash.cases'}
    cases = read_case_table(fullfile(cases_dir, file{1}));
    for c = cases
      results = record(results, c.source, [c.module ' ' c.name], run_case(c));
    end
  end
  checks = [octave_checks(); hostile_inputs()];
  for k = 1:size(checks, 1)
    results = record(results, 'octave_checks', checks{k, 1}, checks{k, 2});
  end
  printf('octave: %d passed, %d failed\n', results(1), results(2));
  failures = results(2);
end

function results = record(results, source, name, problem)
  if isempty(problem)
    results(1) += 1;
  else
    results(2) += 1;
    printf('FAIL %s: %s: %s\n', source, name, problem);
  end
end

function problem = run_case(c)
  problem = '';
  if any(c.copied)
    return;   % storage the host copies is shown with real ranges below
  end
  args = c.args;
  if c.expects_error
    if c.checks_message
      problem = refused(c.module, args, c.error_id, c.message);
    else
      problem = refused(c.module, args, c.error_id);
    end
    return;
  end
  before = cellfun(@snapshot, args, 'UniformOutput', false);
  fn = str2func(c.module);
  try
    if strcmp(c.module, 'pairstash')
      fn(args{:});
    else
      y = fn(args{:});
    end
  catch err
    problem = ['unexpected error ' err.identifier ': ' err.message];
    return;
  end
  written = {};
  for e = c.expect
    if strcmp(e.target, 'y')
      actual = y(:);
      if ~isreal(y) || ~strcmp(class(y), 'double') || ~isequal(size(y), size(args{1})(1:2))
        problem = 'y is not a real double with the first two dimensions of x';
        return;
      end
      actual = actual(1:min(end, numel(e.values)));
      if numel(actual) ~= numel(e.values)
        problem = 'y too short';
        return;
      end
    else
      written{end+1} = e.target;
      actual = args{strcmp(c.labels, e.target)}(:);
      if numel(actual) ~= numel(e.values)
        problem = [e.target ' has the wrong number of elements'];
        return;
      end
    end
    bad = find(~same_bits(actual, e.values, e.anyNaN), 1);
    if ~isempty(bad)
      problem = sprintf('%s(%d) is %.17g (%s), expected %.17g (%s)', e.target, bad, actual(bad), ...
                        num2hex(actual(bad)), e.values(bad), num2hex(e.values(bad)));
      return;
    end
  end
  for k = 1:numel(args)
    if ~any(strcmp(written, c.labels{k})) && ~isequal(snapshot(args{k}), before{k})
      problem = ['input ' c.labels{k} ' changed'];
      return;
    end
  end
end

function ok = same_bits(actual, expected, anyNaN)
  actual = double(actual(:));
  ok = (typecast(actual, 'uint64') == typecast(expected(:), 'uint64')) | (anyNaN(:) & isnan(actual));
end
