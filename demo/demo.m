% Group-sparse regression with the modules: a least-squares fit plus a group
% penalty, solved by a projected quasi-Newton method whose L-BFGS history is
% kept with pairstash and whose projection is ballshrink (Euclidean group
% norms) or boxclamp (max-norm groups).
%
%   minimise  1/2 ||A w - b||^2 + lambda * sum_g t_g
%   subject to (w_g, t_g) in the cone of group g, for every group g
%
% With one bound t_g per group, the variables z = [w; t] have exactly the
% grouped layout the projections take, and feasibility is the cone constraint.
% Run with: make demo   (or: octave-cli demo/demo.m BUILD_DIR)
1;

function f = objective(z, A, b, lambda, n)
  r = A * z(1:n) - b;
  f = 0.5 * (r' * r) + lambda * sum(z(n+1:end));
end

function g = gradient(z, A, b, lambda, n)
  g = [A' * (A * z(1:n) - b); lambda * ones(numel(z) - n, 1)];
end

% Two-loop recursion over the stored pairs, oldest first.
function d = lbfgs_direction(g, S, Y, order)
  q = g;
  alpha = zeros(numel(order), 1);
  for k = numel(order):-1:1
    j = order(k);
    alpha(k) = (S(:, j)' * q) / (Y(:, j)' * S(:, j));
    q = q - alpha(k) * Y(:, j);
  end
  if ~isempty(order)
    j = order(end);
    q = q * ((S(:, j)' * Y(:, j)) / (Y(:, j)' * Y(:, j)));
  end
  for k = 1:numel(order)
    j = order(k);
    beta = (Y(:, j)' * q) / (Y(:, j)' * S(:, j));
    q = q + S(:, j) * (alpha(k) - beta);
  end
  d = -q;
end

function [z, history] = solve(project, A, b, lambda, groupStart, groupMembers, memory)
  [~, n] = size(A);
  G = numel(groupStart) - 1;
  N = n + G;
  % Two separate arrays: pairstash writes into them in place, so they must
  % not share storage (as they would after S = Y).
  S = zeros(N, memory);
  Y = zeros(N, memory);
  stored = 0;
  next = 1;
  z = project(zeros(N, 1), groupStart, groupMembers);
  f = objective(z, A, b, lambda, n);
  g = gradient(z, A, b, lambda, n);
  history = zeros(0, 3);
  for iteration = 1:500
    order = mod((next - stored - 1):(next - 2), memory) + 1;
    d = lbfgs_direction(g, S, Y, order);
    step = 1;
    if stored == 0
      step = 1 / norm(g);
    end
    accepted = false;
    for tries = 1:40
      candidate = project(z + step * d, groupStart, groupMembers);
      fc = objective(candidate, A, b, lambda, n);
      if fc <= f + 1e-4 * (g' * (candidate - z))
        accepted = true;
        break;
      end
      step = step / 2;
    end
    if ~accepted   % the quasi-Newton direction failed: take a projected gradient step
      stored = 0;
      candidate = project(z - g / norm(A)^2, groupStart, groupMembers);
      fc = objective(candidate, A, b, lambda, n);
    end
    gc = gradient(candidate, A, b, lambda, n);
    s = candidate - z;
    y = gc - g;
    if s' * y > 1e-12 * (s' * s)
      pairstash(s, y, S, Y, 0, int32(next));   % the new pair, in place
      next = mod(next, memory) + 1;
      stored = min(stored + 1, memory);
    end
    z = candidate;
    f = fc;
    g = gc;
    active = sum(z(n+1:end) > 1e-8);
    history(end+1, :) = [iteration, f, active];
    % Stationary: a projected gradient step no longer moves z.
    if norm(z - project(z - g, groupStart, groupMembers)) < 1e-7 * (1 + norm(z))
      break;
    end
  end
end

args = argv();
if isempty(args)
  build_dir = fullfile(fileparts(mfilename('fullpath')), '..', 'build');
else
  build_dir = args{1};
end
addpath(fullfile(build_dir, 'octave'));

% Data with a known group support: 12 groups of 5 coefficients, 3 of them active.
randn('seed', 3);
rand('seed', 3);
G = 12; groupSize = 5; n = G * groupSize; m = 120;
trueGroups = [2 5 9];
A = randn(m, n) / sqrt(m);
wTrue = zeros(n, 1);
for g = trueGroups
  wTrue((g - 1) * groupSize + (1:groupSize)) = sign(randn(groupSize, 1)) .* (1 + rand(groupSize, 1));
end
b = A * wTrue + 0.01 * randn(m, 1);
groupStart = int32((0:G)' * groupSize);
groupMembers = int32((0:n-1)');
% The max-norm penalty is smaller for the same coefficients, so it gets a
% larger weight.
lambdas = [0.2, 1.0];

solvers = {'ballshrink (Euclidean-norm groups)', @ballshrink; 'boxclamp (max-norm groups)', @boxclamp};
recovered = zeros(n, 2);
failures = 0;
for k = 1:2
  [z, history] = solve(solvers{k, 2}, A, b, lambdas(k), groupStart, groupMembers, 8);
  printf('\n%s\n%9s %16s %14s\n', solvers{k, 1}, 'iteration', 'objective', 'groups active');
  shown = unique([1:5, 10:10:rows(history), rows(history)]);  % the first steps, every tenth, the last
  shown = shown(shown <= rows(history));
  printf('%9d %16.10f %14d\n', history(shown, :)');
  w = z(1:n);
  recovered(:, k) = w;
  found = find(z(n+1:end) > 1e-8)';
  if isequal(found, trueGroups)
    printf('recovered exactly the true groups %s\n', mat2str(trueGroups));
  else
    printf('FAILED: active groups %s, true groups %s\n', mat2str(found), mat2str(trueGroups));
    failures += 1;
  end
end

% The plot: true against recovered coefficients, group by group.
out_dir = fullfile(build_dir, 'demo');
if ~exist(out_dir, 'dir')
  mkdir(out_dir);
end
warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');   % draws without a display
figure('visible', 'off', 'position', [0 0 900 500]);
hold on;
for g = 1:G
  shade = 0.93 + 0.05 * mod(g, 2);
  fill([g - 1, g, g, g - 1] * groupSize + 0.5, [-2.5 -2.5 3.2 3.2], shade * [1 1 1], 'edgecolor', 'none');
end
marks = [plot(1:n, wTrue, 'ko', 'markersize', 7), ...
         plot(1:n, recovered(:, 1), 'b+', 'markersize', 6), ...
         plot(1:n, recovered(:, 2), 'rx', 'markersize', 6)];
axis([0.5, n + 0.5, -2.5, 3.2]);
xlabel('coefficient (grey bands: the 12 groups)');
ylabel('value');
title('Group-sparse regression: true against recovered coefficients');
legend(marks, {'true', 'ballshrink (Euclidean-norm groups)', 'boxclamp (max-norm groups)'}, 'location', 'northeast');
plot_file = fullfile(out_dir, 'groups.png');
previous = warning('off', 'all');   % gnuplot draws the PNG itself: no PostScript tools needed
print(plot_file, '-dpngcairo');
warning(previous);
printf('\nplot written to %s\n', plot_file);
exit(failures);
