% OCTAVE_CHECKS  Checks that only a real host shows.
%   checks = octave_checks() returns an N-by-2 cell: check name, and '' when
%   it passed or a description of the failure.
function checks = octave_checks()
  checks = {
    'pairstash writes into the caller''s matrix',          in_place_plain()
    'pairstash with one matrix as both histories',         in_place_same()
    'pairstash after B = A writes into both',              in_place_shared()
    'pairstash refuses a range, whose write would be lost', refuses_range()
    'pairstash class error leaves the histories unchanged', class_error_unchanged()
    'bad inputs raise errors and Octave keeps running',     errors_keep_running()
    'signed zeros come back bit for bit',                   signed_zeros()
    'help texts show usage, errors and an example',         help_texts()
  };
end

function problem = in_place_plain()
  S = zeros(3, 4); Y = zeros(3, 4);
  pairstash([1; 2; 3], [4; 5; 6], S, Y, 0, int32(2));
  problem = expect(isequal(S(:, 2), [1; 2; 3]) && isequal(Y(:, 2), [4; 5; 6]) && ...
                   nnz(S) == 3 && nnz(Y) == 3, 'column 2 not written in place');
end

function problem = in_place_same()
  H = zeros(3, 4);
  pairstash([1; 2; 3], [4; 5; 6], H, H, 0, int32(3));
  problem = expect(isequal(H(:, 3), [1; 2; 3]) && nnz(H) == 3, 'the column should hold vecA');
end

function problem = in_place_shared()
  A = zeros(2, 3); B = A; C = zeros(2, 3);
  pairstash([7; 8], [9; 10], A, C, 0, int32(1));
  problem = expect(isequal(A(:, 1), [7; 8]) && isequal(B(:, 1), [7; 8]) && isequal(C(:, 1), [9; 10]), ...
                   'B = A should share the write');
end

function problem = refuses_range()
  problem = '';
  histories = {1:4, zeros(1, 4)};
  for order = 1:2
    args = {5, 6, histories{order}, histories{3 - order}, 0, int32(2)};
    try
      pairstash(args{:});
      problem = 'a range history was accepted and its write lost';
      return;
    catch err
      if ~strcmp(err.identifier, 'pairstash:notInPlace')
        problem = ['unexpected error ' err.identifier ': ' err.message];
        return;
      end
    end
  end
end

function problem = class_error_unchanged()
  S = zeros(3, 4); Y = zeros(3, 4);
  try
    pairstash([1; 2; 3], [4; 5; 6], S, Y, 0, 2);
    problem = 'a double lbfgs_end was accepted';
  catch err
    problem = expect(~isempty(strfind(err.message, 'lbfgs_end must be int32')) && nnz(S) == 0 && nnz(Y) == 0, ...
                     ['wrong error or a write: ' err.message]);
  end
end

function problem = errors_keep_running()
  bad = {
    @() boxclamp()
    @() boxclamp([1; 2], int32([0; 5]), int32(0))
    @() ballshrink({1}, int32(0), int32(0))
    @() ballshrink([1; 2], int32([0; 2]), int32([0; 9]))
    @() boxclamp(zeros(3e9, 0), int32(0), int32(0))
    @() pairstash(1, 2, 3)
    @() pairstash(1, 2, zeros(2), zeros(2), 0, int32(1))
    @() pairstash({1}, 2, zeros(1, 2), zeros(1, 2), 0, int32(1))
    @() pairstash(1, 1, zeros(1, 2), zeros(1, 2), {}, int32(1))
    @() pairstash(1, 1, complex(zeros(1, 2)), zeros(1, 2), 0, int32(1))
  };
  for k = 1:numel(bad)
    try
      bad{k}();
      problem = sprintf('bad call %d succeeded', k);
      return;
    catch
    end
  end
  problem = expect(isequal(boxclamp([3; 1; 0], int32([0; 2]), int32([0; 1])), [1.5; 1; 1.5]), ...
                   'modules misbehave after errors');
end

function problem = signed_zeros()
  y = ballshrink([-3; 4; -5], int32([0; 2]), int32([0; 1]));
  z = boxclamp([-0; 3; 1], int32([0; 2]), int32([0; 1]));
  problem = expect(isequal(num2hex(y), ['8000000000000000'; '0000000000000000'; '0000000000000000']) && ...
                   strcmp(num2hex(z(1)), '8000000000000000'), 'signed zeros changed');
end

function problem = help_texts()
  problem = '';
  for name = {'boxclamp', 'ballshrink', 'pairstash'}
    text = evalc(['help ' name{1}]);
    if isempty(strfind(text, [name{1} '(']))  || isempty(strfind(text, 'Example')) || ...
       isempty(strfind(text, 'Errors'))
      problem = ['help ' name{1} ' lacks its usage, errors or example'];
      return;
    end
  end
end

function problem = expect(condition, message)
  if condition
    problem = '';
  else
    problem = message;
  end
end
