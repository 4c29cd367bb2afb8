function varargout = pairstash(varargin)
% PAIRSTASH  Store an L-BFGS correction pair in place in the history matrices.
%
%   pairstash(vecA, vecB, histA, histB, ignored, lbfgs_end)
%
%   Copies the first m elements of vecA into column lbfgs_end of histA and of
%   vecB into the same column of histB, where m is the number of rows of
%   histA. The write happens in place, in the caller's own arrays: there is
%   no output and no copy. Every array that shares storage with histA or
%   histB sees the write too; in particular after B = A the two share
%   storage until one of them is changed, so pairstash on A also changes B.
%   When histA and histB are the same array, the column ends up holding vecA.
%   Values are copied bit for bit (NaN payloads, signed zeros).
%
%   Arguments
%     vecA, vecB    real full double arrays of at least m elements (any shape).
%     histA         real full double matrix, m rows, at least lbfgs_end columns.
%     histB         real full double array of at least lbfgs_end * m elements,
%                   addressed with the row count of histA.
%     ignored       any numeric scalar; its value has no effect.
%     lbfgs_end     int32 scalar, the column to write, counted from 1.
%   With m = 0 nothing is written.
%
%   Errors (identifier: cause)
%     (none): "lbfgs_end must be int32"  lbfgs_end of another class
%     pairstash:notEnoughInputs  fewer than six inputs
%     pairstash:badClass         vecA, vecB, histA or histB not a real full
%                                double array, or ignored not a numeric scalar
%     pairstash:notInPlace       histA or histB held in a form whose storage
%                                is a private copy (for instance a range such
%                                as 1:5), so the write would be lost
%     pairstash:badColumn        lbfgs_end empty or outside 1 .. columns of histA
%     pairstash:tooShort         vecA or vecB shorter than m, or histB shorter
%                                than lbfgs_end * m
%     pairstash:tooLarge         histA with more than 2^31 - 1 rows; in Octave
%                                and the 32-bit builds also a position beyond
%                                2^31 - 1 (the 64-bit MATLAB builds write there)
%
%   Example
%     S = zeros(3, 4); Y = zeros(3, 4);
%     pairstash([1; 2; 3], [4; 5; 6], S, Y, 0, int32(2));
%     S(:, 2)                              % now [1; 2; 3]
%
%   See also BOXCLAMP, BALLSHRINK.

% The host runs the compiled module beside this file, which it prefers to
% this help text; it runs this body only when that module is not here, as
% when another folder's help file stands ahead of the module on the path.
  name = mfilename();
  if exist('OCTAVE_VERSION', 'builtin')
    found = file_in_loadpath({[name '.' mexext()], [name '.m']}, 'all');
  else
    found = which(name, '-all');
  end
  error([name ':notCompiled'], ['%s: the compiled module %s.%s is not beside its help file %s.m, ' ...
        'so the host ran the help file instead. Put the folder that holds %s.%s ahead of this ' ...
        'one on the path. The path holds these %s files (which -all %s):\n%s'], ...
        name, name, mexext(), mfilename('fullpath'), name, mexext(), name, name, sprintf('  %s\n', found{:}));
end

%!test
%! % The example above: the pair lands in column 2 of both histories.
%! S = zeros (3, 4); Y = zeros (3, 4);
%! pairstash ([1; 2; 3], [4; 5; 6], S, Y, 0, int32 (2));
%! assert (S, [0, 1, 0, 0; 0, 2, 0, 0; 0, 3, 0, 0]);
%! assert (Y, [0, 4, 0, 0; 0, 5, 0, 0; 0, 6, 0, 0]);
%!error <lbfgs_end must be int32> pairstash ([1; 2; 3], [4; 5; 6], zeros (3, 4), zeros (3, 4), 0, 2)
