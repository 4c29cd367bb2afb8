function random_layout (file, seed)
  % RANDOM_LAYOUT  Project a seeded random layout of many groups with the
  % boxclamp and ballshrink on the path, and write every result's bits.
  %   random_layout (file[, seed]) makes the same layout on every host (its
  %   numbers come from an integer generator in exact double arithmetic, not
  %   from the host's rand): groups of 0 to 40 members, a few of 1000 nearly
  %   equal magnitudes, members in a random order, with zeros, signed zeros,
  %   subnormal, tiny and huge values (whose squares still fit a double, so
  %   that no NaN is made, whose bits differ between processors), and bounds
  %   of both signs. It writes one line per result word, boxclamp's then
  %   ballshrink's, as 16 hex digits, so that hosts of either byte order can
  %   be compared as text.
  if nargin < 2
    seed = 20270102;
  end
  state = seed;
  function u = next ()
    % A uniform number in [0, 1) from a 32-bit linear congruential step.
    state = mod (state * 69069 + 1, 2^32);
    u = state / 2^32;
  end
  sizes = zeros (1, 0);
  for g = 1:400
    sizes(end + 1) = floor (next () * 41); %#ok<AGROW>
  end
  sizes([37, 211, 350]) = 1000;
  n = sum (sizes);
  groups = numel (sizes);
  % Members in a random order (Fisher-Yates), 0-based.
  order = 0:n - 1;
  for k = n:-1:2
    j = floor (next () * k) + 1;
    order([k, j]) = order([j, k]);
  end
  x = zeros (n + groups, 1);
  for k = 1:n
    kind = next ();
    sign = 1 - 2 * (next () < 0.5);
    if kind < 0.03
      value = sign * 0;
    elseif kind < 0.05
      value = sign * 2^-1060 * (1 + floor (next () * 1000));
    elseif kind < 0.07
      value = sign * 1e150 * (1 + next ());
    elseif kind < 0.09
      value = sign * 1e-300 * (1 + next ());
    else
      value = sign * (next () * 4);
    end
    x(k) = value;
  end
  start = [0, cumsum(sizes)];
  for g = find (sizes == 1000)
    for k = start(g) + 1:start(g + 1)
      x(order(k) + 1) = (1 - 2 * (next () < 0.5)) * (1 + floor (next () * 64) * 2^-45);
    end
  end
  for g = 1:groups
    x(n + g) = (next () - 0.3) * 6;
  end
  groupStart = int32 (start(:));
  groupMembers = int32 (order(:));
  y = [boxclamp(x, groupStart, groupMembers); ballshrink(x, groupStart, groupMembers)];
  out = fopen (file, 'w');
  fprintf (out, '%s\n', cellstr (num2hex (y)){:});
  fclose (out);
end
