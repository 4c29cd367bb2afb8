% OCTAVE_CHECKS  Checks that only a real host shows.
%   checks = octave_checks() returns an N-by-2 cell: check name, and '' when
%   it passed or a description of the failure.
function checks = octave_checks()
  checks = {
    'pairstash writes into the caller''s matrix',          in_place_plain()
    'pairstash with one matrix as both histories',         in_place_same()
    'pairstash after B = A writes into both',              in_place_shared()
    'pairstash refuses a range, whose write would be lost', refuses_range()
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

% Either history a range: Octave hands the module a private copy of it.
function problem = refuses_range()
  problem = [refused('pairstash', {5, 6, 1:4, zeros(1, 4), 0, int32(2)}, 'pairstash:notInPlace'), ...
             refused('pairstash', {5, 6, zeros(1, 4), 1:4, 0, int32(2)}, 'pairstash:notInPlace')];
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
