% Times the built modules against the floor module (called and checked as
% they are, it only copies x and reads and writes every member once) and
% against the same operations written in the host language, side by side in
% one run. Usage: octave-cli bench/host_compare.m BUILD_DIR
args = argv();
addpath(fullfile(args{1}, 'octave'));
addpath(fullfile(args{1}, 'bench', 'octave'));
rand('seed', 7); randn('seed', 7);

function y = boxclamp_host(x, groupStart, groupMembers)
  G = numel(groupStart) - 1; n = numel(x) - G; y = x;
  for g = 1:G
    m = double(groupMembers(groupStart(g)+1:groupStart(g+1))) + 1;
    w = x(m); t = x(n+g);
    if all(abs(w) <= t), continue; end
    a = sort([abs(w); 0], 'descend'); s = cumsum(a(1:end-1));
    c = (t + s) ./ (2:numel(a))';
    l = find(c > 0 & c > a(2:end), 1);
    if isempty(l)
      y(m) = 0; y(n+g) = 0;
    else
      clip = abs(w) >= a(l); y(m(clip)) = sign(w(clip)) * c(l); y(n+g) = c(l);
    end
  end
end

function y = ballshrink_host(x, groupStart, groupMembers)
  G = numel(groupStart) - 1; n = numel(x) - G; y = x;
  for g = 1:G
    m = double(groupMembers(groupStart(g)+1:groupStart(g+1))) + 1;
    w = x(m); t = x(n+g); nw = sqrt(sum(w .^ 2));
    if nw <= t, continue; end
    c = (nw + t) / 2;
    if c < 0, y(m) = 0; y(n+g) = 0; else, y(m) = (c * w) / nw; y(n+g) = c; end
  end
end

function H = stash_host(H, v, column)
  H(:, column) = v;
end

function seconds = best_of(f, repeats)
  seconds = Inf;
  for r = 1:repeats
    tic; f(); seconds = min(seconds, toc);
  end
end

% The best of many calls of each, taken in turns, so that a slow spell of
% this shared machine falls on both alike.
function [module, base] = against_floor(f, x, groupStart, groupMembers)
  module = Inf; base = Inf;
  for r = 1:15
    tic; f(x, groupStart, groupMembers); module = min(module, toc);
    tic; copyfloor(x, groupStart, groupMembers); base = min(base, toc);
  end
end

function [x, groupStart, groupMembers] = groups_of(G, k, values)
  n = G * k;
  switch values
    case 'random', x = [randn(n, 1); randn(G, 1)];
    case 'equal', x = [ones(n, 1); zeros(G, 1)];
    % As near a converged level: nearly every member clipped again.
    case 'nearly', x = [sign(randn(n, 1)) .* (1 + 0.001 * abs(randn(n, 1))); zeros(G, 1)];
  end
  groupStart = int32((0:G)' * k);
  groupMembers = int32(randperm(n)' - 1);
  if strcmp(values, 'equal'), groupMembers = int32((0:n-1)'); end
end

layouts = {10000, 10, 'random', '10,000 groups of 10'; 100, 1000, 'random', '100 groups of 1,000';
           1, 100000, 'equal', 'one group of 100,000 equal';
           1000, 100, 'nearly', '1,000 groups of 100 nearly equal';
           100, 1000, 'nearly', '100 groups of 1,000 nearly equal';
           10, 10000, 'nearly', '10 groups of 10,000 nearly equal'};
for name = {'boxclamp', 'ballshrink'}
  for l = 1:rows(layouts)
    % Nearly equal magnitudes decide nothing for ballshrink.
    if strcmp(name{1}, 'ballshrink') && strcmp(layouts{l, 3}, 'nearly'), continue; end
    [x, groupStart, groupMembers] = groups_of(layouts{l, 1:3});
    [tm, tf] = against_floor(str2func(name{1}), x, groupStart, groupMembers);
    printf('%-52s %12.2fx floor (%.3g ms against %.3g ms)\n', ...
           sprintf('%s, %s', name{1}, layouts{l, 4}), tm / tf, 1e3 * tm, 1e3 * tf);
  end
end

G = 10000; k = 10; n = G * k;
x = [randn(n, 1); randn(G, 1)];
groupStart = int32((0:G)' * k);
groupMembers = int32(randperm(n)' - 1);
tb = best_of(@() boxclamp(x, groupStart, groupMembers), 5);
th = best_of(@() boxclamp_host(x, groupStart, groupMembers), 1);
printf('%-52s %12.1fx faster\n', 'boxclamp, 10,000 groups of 10, against Octave code', th / tb);
tb = best_of(@() ballshrink(x, groupStart, groupMembers), 5);
th = best_of(@() ballshrink_host(x, groupStart, groupMembers), 1);
printf('%-52s %12.1fx faster\n', 'ballshrink, 10,000 groups of 10, against Octave code', th / tb);

rows = 100000;
for columns = [10 1000]
  S = zeros(rows, columns); Y = zeros(rows, columns); v = randn(rows, 1);
  tp = best_of(@() pairstash(v, v, S, Y, 0, int32(2)), 5);
  th = best_of(@() stash_host(S, v, 2), 3);
  printf('%-52s %12.1fx faster (%.3g ms against %.3g ms)\n', ...
         sprintf('pairstash, %d rows x %d columns, against Octave code', rows, columns), th / tp, 1e3 * tp, 1e3 * th);
  clear S Y;
end
