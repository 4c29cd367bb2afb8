% HOSTILE_INPUTS  Every limit of the modules broken in turn, in Octave.
%   checks = hostile_inputs() returns an N-by-2 cell: case name, and '' when
%   the call failed with the expected identifier, a message naming the module,
%   the caller's arrays bit for bit unchanged, and Octave still working.
function checks = hostile_inputs()
  x = [3; 1; 0]; gs = int32([0; 2]); gm = int32([0; 1]);
  h = zeros(2, 3); v = [1; 2];
  big = zeros(3e9, 0);
  cases = {
    % module, description, arguments, identifier ('' for the class message)
    'boxclamp', 'no inputs', {}, 'boxclamp:notEnoughInputs'
    'boxclamp', 'two inputs', {x, gs}, 'boxclamp:notEnoughInputs'
    'boxclamp', 'x int32', {int32(x), gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x single', {single(x), gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x logical', {logical(x), gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x char', {'abc', gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x cell', {{3, 1, 0}, gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x struct', {struct('a', 1), gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x function handle', {@sin, gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'x sparse', {sparse(x), gs, gm}, 'boxclamp:badClass'
    'boxclamp', 'groupStart double', {x, double(gs), gm}, 'boxclamp:badClass'
    'boxclamp', 'groupStart int64', {x, int64(gs), gm}, 'boxclamp:badClass'
    'boxclamp', 'groupMembers uint32', {x, gs, uint32(gm)}, 'boxclamp:badClass'
    'boxclamp', 'groupStart empty', {x, zeros(0, 1, 'int32'), gm}, 'boxclamp:badShape'
    'boxclamp', 'more groups than rows of x', {[1; 2], int32([0; 0; 0; 0]), gm}, 'boxclamp:badShape'
    'boxclamp', 'x with rows and no column', {zeros(3, 0), gs, gm}, 'boxclamp:badShape'
    'boxclamp', 'x beyond 32-bit rows', {big, int32(0), gm}, 'boxclamp:tooLarge'
    'boxclamp', 'groupStart beyond 32-bit rows', {x, zeros(3e9, 0, 'int32'), gm}, 'boxclamp:tooLarge'
    'boxclamp', 'group past groupMembers', {x, int32([0; 3]), gm}, 'boxclamp:badOffset'
    'boxclamp', 'group before groupMembers', {x, int32([-1; 1]), gm}, 'boxclamp:badOffset'
    'boxclamp', 'group end at intmax', {x, int32([0; intmax('int32')]), gm}, 'boxclamp:badOffset'
    'boxclamp', 'negative member index', {x, gs, int32([-1; 0])}, 'boxclamp:badIndex'
    'boxclamp', 'member index n', {x, gs, int32([0; 2])}, 'boxclamp:badIndex'
    'boxclamp', 'member index intmax', {x, gs, int32([0; intmax('int32')])}, 'boxclamp:badIndex'
    'ballshrink', 'one input', {x}, 'ballshrink:notEnoughInputs'
    'ballshrink', 'x int32', {int32(x), gs, gm}, 'ballshrink:badClass'
    'ballshrink', 'x sparse', {sparse(x), gs, gm}, 'ballshrink:badClass'
    'ballshrink', 'groupMembers double', {x, gs, double(gm)}, 'ballshrink:badClass'
    'ballshrink', 'more groups than rows of x', {1, int32([0; 0; 0]), gm}, 'ballshrink:badShape'
    'ballshrink', 'group past groupMembers', {x, int32([0; 5]), gm}, 'ballshrink:badOffset'
    'ballshrink', 'member index n', {x, gs, int32([0; 2])}, 'ballshrink:badIndex'
    'ballshrink', 'x beyond 32-bit rows', {big, int32(0), gm}, 'ballshrink:tooLarge'
    'pairstash', 'five inputs', {v, v, h, h, 0}, 'pairstash:notEnoughInputs'
    'pairstash', 'no inputs', {}, 'pairstash:notEnoughInputs'
    'pairstash', 'lbfgs_end double', {v, v, h, h, 0, 2}, ''
    'pairstash', 'lbfgs_end int64', {v, v, h, h, 0, int64(2)}, ''
    'pairstash', 'lbfgs_end logical', {v, v, h, h, 0, true}, ''
    'pairstash', 'lbfgs_end cell', {v, v, h, h, 0, {int32(2)}}, ''
    'pairstash', 'lbfgs_end empty double', {v, v, h, h, 0, []}, ''
    'pairstash', 'lbfgs_end empty int32', {v, v, h, h, 0, int32([])}, 'pairstash:badColumn'
    'pairstash', 'ignored cell', {v, v, h, h, {}, int32(1)}, 'pairstash:badClass'
    'pairstash', 'ignored struct', {v, v, h, h, struct(), int32(1)}, 'pairstash:badClass'
    'pairstash', 'vecA int32', {int32(v), v, h, h, 0, int32(1)}, 'pairstash:badClass'
    'pairstash', 'vecB cell', {v, {1, 2}, h, h, 0, int32(1)}, 'pairstash:badClass'
    'pairstash', 'vecA complex', {complex(v, v), v, h, h, 0, int32(1)}, 'pairstash:badClass'
    'pairstash', 'histA single', {v, v, single(h), h, 0, int32(1)}, 'pairstash:badClass'
    'pairstash', 'histA sparse', {v, v, sparse(h), h, 0, int32(1)}, 'pairstash:badClass'
    'pairstash', 'histB complex', {v, v, h, complex(h, h), 0, int32(1)}, 'pairstash:badClass'
    'pairstash', 'histA a range', {1, 2, 1:3, zeros(1, 3), 0, int32(1)}, 'pairstash:notInPlace'
    'pairstash', 'lbfgs_end 0', {v, v, h, h, 0, int32(0)}, 'pairstash:badColumn'
    'pairstash', 'lbfgs_end past the columns', {v, v, h, h, 0, int32(4)}, 'pairstash:badColumn'
    'pairstash', 'lbfgs_end intmin', {v, v, h, h, 0, intmin('int32')}, 'pairstash:badColumn'
    'pairstash', 'vecA too short', {1, v, h, h, 0, int32(1)}, 'pairstash:tooShort'
    'pairstash', 'vecB empty', {v, [], h, h, 0, int32(1)}, 'pairstash:tooShort'
    'pairstash', 'histB too short', {v, v, h, zeros(2, 2), 0, int32(3)}, 'pairstash:tooShort'
    'pairstash', 'histA beyond 32-bit rows', {1, 1, big, 1, 0, int32(1)}, 'pairstash:tooLarge'
  };
  checks = cell(size(cases, 1) + 1, 2);
  for k = 1:size(cases, 1)
    [module, name, args, id] = cases{k, :};
    checks(k, :) = {[module ' refuses ' name], refused(module, args, id)};
  end
  checks(end, :) = {'Octave still projects after the hostile calls', ...
                    expect_equal(boxclamp(x, gs, gm), [1.5; 1; 1.5])};
end

function problem = refused(module, args, id)
  problem = '';
  before = args;
  try
    feval(module, args{:});
    problem = 'the call succeeded';
    return;
  catch err
  end
  if ~strcmp(err.identifier, id)
    problem = sprintf('identifier "%s", expected "%s" (%s)', err.identifier, id, err.message);
  elseif isempty(id) && ~strcmp(err.message, [module ': lbfgs_end must be int32'])
    problem = ['message: ' err.message];
  elseif ~strncmp(err.message, [module ': '], numel(module) + 2)
    problem = ['the message does not name the module: ' err.message];
  elseif ~inputs_unchanged(args, before)
    problem = 'an input changed';
  end
end

function problem = expect_equal(actual, expected)
  problem = '';
  if ~isequal(actual, expected)
    problem = 'wrong result';
  end
end
