% Times boxclamp and ballshrink on the calls solvers make (written by
% solver_calls, bench/solver_calls.h) against the floor module: per phase,
% each recorded input in turn, the module and the floor called alternately;
% the best of the rounds for each input, summed over the phase's inputs.
% Usage: octave-cli solver_compare.m MODULE_DIR FLOOR_DIR SOLVER_DIR
args = argv();
addpath(args{1});
addpath(args{2});
solver_dir = args{3};
index = fopen(fullfile(solver_dir, 'index.txt'));
phases = {'first 10 iterations', 'middle', 'last 10%'};
while true
  line = fgetl(index);
  if ~ischar(line), break; end
  fields = strsplit(line, ' ');
  [file, module] = fields{1:2};
  dims = str2double(fields(3:7));
  [n, G, counts] = deal(dims(1), dims(2), dims(3:5));
  name = strjoin(fields(8:end), ' ');
  fid = fopen(fullfile(solver_dir, file), 'r');
  groupStart = fread(fid, G + 1, 'int32=>int32');
  groupMembers = fread(fid, n, 'int32=>int32');
  for p = 1:3
    inputs = fread(fid, [n + G, counts(p)], 'double');
    tm = Inf(counts(p), 1); tf = Inf(counts(p), 1);
    for r = 1:15
      for c = 1:counts(p)
        x = inputs(:, c);
        tic; feval(module, x, groupStart, groupMembers); tm(c) = min(tm(c), toc);
        tic; copyfloor(x, groupStart, groupMembers); tf(c) = min(tf(c), toc);
      end
    end
    printf('%-80s %6.2fx floor (%.3g ms against %.3g ms)\n', sprintf('%s, %s', name, phases{p}), ...
           sum(tm) / sum(tf), 1e3 * mean(tm), 1e3 * mean(tf));
  end
  fclose(fid);
end
fclose(index);

