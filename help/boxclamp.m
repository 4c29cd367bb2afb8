function varargout = boxclamp(varargin)
% BOXCLAMP  Max-norm cone projection of grouped variables and their bounds.
%
%   y = boxclamp(x, groupStart, groupMembers)
%
%   For every group g of variables w with its bound t, replaces (w, t) by its
%   Euclidean projection onto the max-norm cone {(v, tau) : |v_i| <= tau}:
%   inside the cone the group is copied; otherwise the largest magnitudes are
%   clipped to a common level c > 0 (keeping their signs) and the bound
%   becomes c, or, when no positive level exists, members and bound become 0.
%
%   Arguments
%     x             double column (real; an imaginary part is ignored) of
%                   n + G entries: the n variables, then one bound per group.
%                   Only the first column is used.
%     groupStart    int32 column of G + 1 offsets into groupMembers: group g
%                   (counted from 0) owns positions groupStart(g+1) to
%                   groupStart(g+2) - 1, counted from 0; an end not above its
%                   start gives an empty group. A row gives G = 0.
%     groupMembers  int32 array of 0-based variable indices (0 .. n-1).
%                   Groups may overlap; a later group's result wins.
%
%   Result
%     y             real double array with the first two dimensions of x.
%
%   Errors (identifier: cause)
%     boxclamp:notEnoughInputs  fewer than three inputs
%     boxclamp:badClass         x not a full double array, or groupStart or
%                               groupMembers not int32
%     boxclamp:badShape         groupStart has no rows, more groups than rows
%                               of x, or x has rows but no column
%     boxclamp:badOffset        a group's positions lie outside groupMembers
%     boxclamp:badIndex         a member index outside 0 .. n-1
%     boxclamp:tooLarge         a dimension beyond 2^31 - 1
%
%   Example
%     x = [3; 1; 0];                       % variables 3 and 1, bound 0
%     y = boxclamp(x, int32([0; 2]), int32([0; 1]))
%     % y = [1.5; 1; 1.5]
%
%   See also BALLSHRINK, PAIRSTASH.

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
%! % The example above, bit for bit.
%! y = boxclamp ([3; 1; 0], int32 ([0; 2]), int32 ([0; 1]));
%! assert (num2hex (y), num2hex ([1.5; 1; 1.5]));
%!error id=boxclamp:notEnoughInputs boxclamp ([3; 1; 0], int32 ([0; 2]))
%!error id=boxclamp:badClass boxclamp ([3; 1; 0], [0; 2], int32 ([0; 1]))
%!error id=boxclamp:badIndex boxclamp ([3; 1; 0], int32 ([0; 2]), int32 ([0; 2]))
