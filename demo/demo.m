% Short tour of the modules: project a small grouped vector onto max-norm and
% Euclidean-norm cones, and store an L-BFGS pair in place.
% Run with: make demo   (or: octave-cli demo/demo.m BUILD_DIR)
args = argv();
if isempty(args)
  build_dir = fullfile(fileparts(mfilename('fullpath')), '..', 'build');
else
  build_dir = args{1};
end
addpath(fullfile(build_dir, 'octave'));

% Five variables in two groups: {0, 1, 2} with bound 1 and {3, 4} with bound -1.
x = [3; -0.5; 2; 1; 1; 1; -1];
groupStart = int32([0; 3; 5]);
groupMembers = int32([0; 1; 2; 3; 4]);

printf('x (5 variables, then the bounds of 2 groups):\n');
disp(x');
printf('boxclamp (max-norm cones):\n');
disp(boxclamp(x, groupStart, groupMembers)');
printf('ballshrink (Euclidean-norm cones):\n');
disp(ballshrink(x, groupStart, groupMembers)');

S = zeros(3, 4);
Y = zeros(3, 4);
pairstash([1; 2; 3], [4; 5; 6], S, Y, 0, int32(2));
printf('pairstash wrote column 2 of the history in place:\n');
disp(S);
