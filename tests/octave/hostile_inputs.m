% HOSTILE_INPUTS  Arguments that only a real host can pass, refused in Octave.
%   checks = hostile_inputs() returns an N-by-2 cell: case name, and '' when
%   the call failed with the expected identifier, a message naming the module,
%   the caller's arrays bit for bit unchanged, and Octave still working.
%   Every limit that the shared case table can express is tested there, on
%   every build; these are the rest: containers, function handles, ranges,
%   and calls that ask for outputs.
function checks = hostile_inputs()
  x = [3; 1; 0]; gs = int32([0; 2]); gm = int32([0; 1]);
  h = zeros(2, 3); v = [1; 2];
  cases = {
    % module, description, arguments, identifier ('' for the class message)
    'boxclamp', 'x char', {'abc', gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x cell', {{3, 1, 0}, gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x struct', {struct('a', 1), gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x function handle', {@sin, gs, gm}, 'boxclamp:badClass'
    'ballshrink', 'groupStart cell', {x, {gs}, gm}, 'ballshrink:badClass'
    'ballshrink', 'groupMembers struct', {x, gs, struct('m', gm)}, 'ballshrink:badClass'
    'pairstash', 'lbfgs_end cell', {v, v, h, h, 0, {int32(2)}}, ''
    'pairstash', 'lbfgs_end function handle', {v, v, h, h, 0, @() int32(2)}, ''
    'pairstash', 'ignored cell', {v, v, h, h, {}, int32(1)}, 'pairstash:badClass'
    'pairstash', 'ignored struct', {v, v, h, h, struct(), int32(1)}, 'pairstash:badClass'
    'pairstash', 'vecB cell', {v, {1, 2}, h, h, 0, int32(1)}, 'pairstash:badClass'
    'pairstash', 'histA a range', {1, 2, 1:3, zeros(1, 3), 0, int32(1)}, 'pairstash:notInPlace'
    'pairstash', 'histB a range', {1, 2, zeros(1, 3), 1:3, 0, int32(2)}, 'pairstash:notInPlace'
  };
  checks = cell(size(cases, 1) + 2, 2);
  for k = 1:size(cases, 1)
    [module, name, args, id] = cases{k, :};
    checks(k, :) = {[module ' refuses ' name], refused(module, args, id)};
  end
  checks(end - 1, :) = {'pairstash refuses a call that asks for a result', asks_for_result()};
  checks(end, :) = {'Octave still projects after the hostile calls', ...
                    expect_equal(boxclamp(x, gs, gm), [1.5; 1; 1.5])};
end

% pairstash returns nothing: asking for a result is an error of Octave's
% own, after the write.
function problem = asks_for_result()
  S = zeros(2, 2); Y = zeros(2, 2);
  try
    r = pairstash([1; 2], [3; 4], S, Y, 0, int32(1));
    problem = 'a result was returned';
  catch
    problem = expect_equal([S(:, 1); Y(:, 1)], [1; 2; 3; 4]);
  end
end

function problem = expect_equal(actual, expected)
  problem = '';
  if ~isequal(actual, expected)
    problem = 'wrong result';
  end
end
