function failures = conetools_selftest(varargin)
% CONETOOLS_SELFTEST  Check boxclamp, ballshrink and pairstash on this host, bit for bit.
%
%   conetools_selftest()             runs the table of cases in conetools_cases.txt,
%                                    beside this file, through the boxclamp,
%                                    ballshrink and pairstash that the host finds
%                                    on its path; prints one line per failed case
%                                    and a closing "N passed, M failed"; raises an
%                                    error when any case fails
%   failures = conetools_selftest()  returns the number of failed cases instead
%                                    of raising an error
%   conetools_selftest(file, ...)    runs the cases of the given files
%
%   Before the table it says where it runs (host, release, computer('arch'),
%   the toolbox's version) and, for each function, which file the host finds
%   and whether one probe call runs. On a Mac it first looks for the
%   quarantine that a browser download leaves on the compiled files. When a
%   function is missing, shadowed by another file, built for another
%   platform, or fails to load, it says so once, with the host's own message
%   and the likely causes, and stops with an error before the table.
%
%   Every value is compared bit for bit (signed zeros and NaN payloads
%   included), every refused call must leave its arguments unchanged, and
%   pairstash must write its two histories in place. Skipped, and counted as
%   skipped in the closing line: cases that model a host handing a module a
%   private copy of an argument (the hosts these modules are built for hand
%   out the caller's own storage), and cases whose arrays this host cannot
%   make (a dimension beyond its sizemax, or more than its address space
%   holds). Where arithmetic makes a NaN from operands that hold none, the
%   test makes one itself to learn which NaN this processor makes, and
%   expects that one. In the
%   Octave package, the checks that only Octave shows (ranges, containers,
%   writes the caller must see) run after the table. In the folder for
%   MATLAB, Contents.m beside this file gives the toolbox's version (ver) and
%   lists its functions and this test (help conetools).
  here = fileparts(mfilename('fullpath'));
  check_modules(here);
  files = varargin;
  if isempty(files)
    files = {fullfile(here, 'conetools_cases.txt')};
  end
  passed = 0;
  failed = 0;
  copied = 0;
  unmade = 0;
  plusNaN = makes_plus_nan();
  for f = 1:numel(files)
    [~, name, extension] = fileparts(files{f});
    lines = regexp(fileread(files{f}), '\r?\n', 'split');
    for number = 1:numel(lines)
      line = strtrim(lines{number});
      if isempty(line) || line(1) == '#'
        continue;
      end
      c = parse_case(line, plusNaN);
      if any(c.copied)
        copied = copied + 1;
        continue;
      end
      if ~c.made
        unmade = unmade + 1;
        continue;
      end
      problem = run_case(c);
      if isempty(problem)
        passed = passed + 1;
      else
        failed = failed + 1;
        fprintf('FAIL %s%s:%d: %s %s: %s\n', name, extension, number, c.module, c.name, problem);
      end
    end
  end
  if copied > 0
    fprintf('(%d cases that model a host copying an argument skipped)\n', copied);
  end
  if unmade > 0
    fprintf('(%d cases whose arrays this host cannot make skipped)\n', unmade);
  end
  if exist(fullfile(here, 'private', 'octave_checks.m'), 'file')
    % The Octave package's checks, private to it.
    checks = [octave_checks(); hostile_inputs()];
    for k = 1:size(checks, 1)
      if isempty(checks{k, 2})
        passed = passed + 1;
      else
        failed = failed + 1;
        fprintf('FAIL %s: %s\n', checks{k, 1}, checks{k, 2});
      end
    end
  end
  fprintf('%d passed, %d failed, %d skipped\n', passed, failed, copied + unmade);
  if nargout > 0
    failures = failed;
  elseif failed > 0
    error('conetools:selftest', 'conetools_selftest: %d of %d cases failed', failed, passed + failed);
  end
end

function check_modules(here)
  % Says where the test runs and which file the host finds for each
  % function, and stops with one error naming every function that cannot
  % run here, before any case runs.
  modules = {'boxclamp', 'ballshrink', 'pairstash'};
  fprintf('conetools_selftest: %s, %s, conetools %s, in %s\n', host_release(), computer('arch'), ...
          toolbox_version(here), here);
  if ismac()
    check_quarantine(here, modules);
  end
  problems = {};
  for k = 1:numel(modules)
    [found, problem] = diagnose(modules{k});
    if isempty(problem)
      fprintf('  %-10s %s (loads and runs)\n', modules{k}, found);
    else
      fprintf('  %-10s %s (cannot run)\n', modules{k}, found);
      problems{end + 1} = problem; %#ok<AGROW>
    end
  end
  if ~isempty(problems)
    error('conetools:moduleUnusable', '%sNo case was run: mend the above, then run conetools_selftest again.', ...
          sprintf('conetools_selftest: %s\n', problems{:}));
  end
end

function text = host_release()
  if exist('OCTAVE_VERSION', 'builtin')
    text = ['Octave ' OCTAVE_VERSION];
  else
    text = ['MATLAB ' version()];
  end
end

function text = toolbox_version(here)
  % ver reads Contents.m in MATLAB and the package's description in Octave;
  % in Octave a plain folder has only its Contents.m.
  text = 'version unknown';
  found = ver('conetools');
  if ~isempty(found)
    text = found(1).Version;
  elseif exist(fullfile(here, 'Contents.m'), 'file')
    line = regexp(fileread(fullfile(here, 'Contents.m')), '% Version (\S+)', 'tokens', 'once');
    if ~isempty(line)
      text = line{1};
    end
  end
end

function [found, problem] = diagnose(module)
  % The file the host finds for module and, when it cannot run, why.
  problem = '';
  extension = ['.' mexext()];
  try
    found = which(module);
  catch err
    % Octave's which loads a compiled file to describe it.
    found = file_in_loadpath([module extension]);
    problem = unloadable(found, err);
    return;
  end
  if isempty(found)
    found = '(not found)';
    problem = sprintf(['%s is not on the path: the host finds no %s%s. Add the folder that holds ' ...
                       'it (addpath), and check that the archive was unpacked whole.'], module, module, extension);
    return;
  end
  [folder, ~, actual] = fileparts(found);
  if ~strcmpi(actual, extension)
    problem = sprintf('%s is shadowed: the host finds %s, not the compiled %s%s that this host loads. %s', ...
                      module, found, module, extension, shadow_causes(module, folder, extension));
    return;
  end
  try
    probe(module);
  catch err
    problem = unloadable(found, err);
  end
end

function problem = unloadable(found, err)
  problem = sprintf('%s does not load or run here: the host says "%s". %s', found, err.message, load_causes());
end

function probe(module)
  % One small call that any working build answers.
  if strcmp(module, 'pairstash')
    pairstash([1; 2; 3], [4; 5; 6], zeros(3, 2), zeros(3, 2), 0, int32(1));
  else
    feval(module, [3; 1; 0], int32([0; 2]), int32([0; 1]));
  end
end

function text = shadow_causes(module, folder, extension)
  % Why the host's first find is not the compiled module for this host.
  others = dir(fullfile(folder, [module '.mex*']));
  if ~isempty(others)
    text = sprintf('Its folder holds %s, files for other platforms, but no %s%s.', ...
                   strjoin({others.name}, ', '), module, extension);
    if ismac()
      text = [text ' An Intel MATLAB, also under Rosetta on Apple silicon, takes .mexmaci64; ' ...
              'MATLAB for Apple silicon takes .mexmaca64.'];
    end
  else
    text = 'Another folder ahead on the path holds a file of that name.';
  end
  if exist('OCTAVE_VERSION', 'builtin')
    every = file_in_loadpath({[module extension], [module '.m']}, 'all');
    text = [text ' In Octave take the package (pkg load conetools) or the Octave build, never the folder for MATLAB.'];
  else
    every = which(module, '-all');
  end
  text = [text sprintf(' The path holds (which -all %s):', module) sprintf(' %s;', every{:})];
end

function text = load_causes()
  % The likely causes of a load failure on this platform.
  if ismac()
    text = 'macOS quarantine after a browser download (see the README); ';
  elseif ispc()
    text = 'a file blocked or removed by antivirus software; ';
  else
    text = 'a C library older than version 2.17; ';
  end
  text = ['Likely causes: ' text 'a file damaged in the download (compare it with SHA256SUMS); ' ...
          'a file for another platform or processor under this name.'];
end

function check_quarantine(here, modules)
  % macOS refuses to load a file that a browser download marked with the
  % attribute com.apple.quarantine; xattr -p succeeds only where it is set.
  marked = {};
  for k = 1:numel(modules)
    file = fullfile(here, [modules{k} '.' mexext()]);
    if ~exist(file, 'file')
      continue;
    end
    status = system(['xattr -p com.apple.quarantine ' shell_quoted(file) ' > /dev/null 2>&1']);
    if status == 127
      fprintf('(no xattr command here: the check for macOS quarantine was skipped)\n');
      return;
    elseif status == 0
      marked{end + 1} = file; %#ok<AGROW>
    end
  end
  if ~isempty(marked)
    error('conetools:quarantined', ['conetools_selftest: macOS has quarantined %s (the attribute ' ...
          'com.apple.quarantine, which a browser download sets), so MATLAB will not load them.\n' ...
          'Check the download first (in that folder: shasum -a 256 -c SHA256SUMS), then clear the mark, which ' ...
          'removes that safety check, in Terminal:\n  xattr -dr com.apple.quarantine %s\n' ...
          'and run conetools_selftest again. A download with curl or git sets no such mark.'], ...
          strjoin(marked, ', '), shell_quoted(here));
  end
end

function quoted = shell_quoted(text)
  % One word for the shell, whatever the text holds.
  quoted = ['''' strrep(text, '''', '''\''''') ''''];
end

function problem = run_case(c)
  % '' when the module did what the case expects, else what went wrong.
  problem = '';
  args = c.args;
  before = cellfun(@snapshot, args, 'UniformOutput', false);
  projection = ~strcmp(c.module, 'pairstash');
  try
    if projection
      y = feval(c.module, args{:});
    else
      feval(c.module, args{:});
    end
    failedWith = [];
  catch err
    failedWith = err;
  end
  if c.expects_error
    if isempty(failedWith)
      problem = 'expected an error, the call succeeded';
    elseif ~isempty(c.error_id) && ~strcmp(failedWith.identifier, c.error_id)
      problem = sprintf('error "%s", expected "%s" (%s)', failedWith.identifier, c.error_id, failedWith.message);
    elseif c.checks_message && ~names_message(failedWith.message, c.module, c.message)
      problem = sprintf('message "%s", expected "%s"', failedWith.message, c.message);
    elseif exist('OCTAVE_VERSION', 'builtin') && ~strncmp(failedWith.message, [c.module ': '], numel(c.module) + 2)
      problem = ['Octave did not put the function''s name before the message: ' failedWith.message];
    elseif ~isequal(cellfun(@snapshot, args, 'UniformOutput', false), before)
      problem = 'an argument changed although the call failed';
    end
    return;
  end
  if ~isempty(failedWith)
    problem = sprintf('unexpected error %s: %s', failedWith.identifier, failedWith.message);
    return;
  end
  written = {};
  for e = c.expect
    if strcmp(e.target, 'y')
      dims = size(args{1});
      if ~isa(y, 'double') || ~isreal(y) || ~isequal(size(y), dims(1:2))
        problem = 'y is not a real double array with the first two dimensions of x';
        return;
      end
      actual = y(:);
      if numel(actual) < numel(e.values)
        problem = 'y is too short';
        return;
      end
      actual = actual(1:numel(e.values));
    else
      written{end + 1} = e.target; %#ok<AGROW>
      actual = args{strcmp(c.labels, e.target)};
      actual = actual(:);
      if numel(actual) ~= numel(e.values)
        problem = [e.target ' has the wrong number of elements'];
        return;
      end
    end
    bad = find(~same_bits(actual, e.values, e.anyNaN), 1);
    if ~isempty(bad)
      problem = sprintf('%s(%d) is %.17g (0x%s), expected %.17g (0x%s)', e.target, bad, actual(bad), ...
                        num2hex(actual(bad)), e.values(bad), num2hex(e.values(bad)));
      return;
    end
  end
  for k = 1:numel(args)
    if ~any(strcmp(written, c.labels{k})) && ~isequal(snapshot(args{k}), before{k})
      problem = ['input ' c.labels{k} ' changed'];
      return;
    end
  end
end

function ok = names_message(actual, module, expected)
  % Hosts may put the function's name before the text.
  ok = strcmp(actual, expected) || strcmp(actual, [module ': ' expected]);
end

function ok = same_bits(actual, expected, anyNaN)
  actual = double(actual(:));
  ok = typecast(actual, 'uint64') == typecast(expected(:), 'uint64') | (anyNaN(:) & isnan(actual));
end

function bytes = snapshot(value)
  % A new copy of the value's class, shape and bits: assigning the value
  % would share its storage, and an in-place write would then go unseen.
  header = uint8([class(value), sprintf(' %d', size(value)), ';']);
  if issparse(value)
    [i, j, v] = find(value);
    bytes = [header, snapshot(i), snapshot(j), snapshot(full(v))];
    return;
  end
  if islogical(value) || ischar(value)
    value = double(value);
  end
  bytes = [header, reshape(typecast(real(value(:)), 'uint8'), 1, []), ...
           reshape(typecast(imag(value(:)), 'uint8'), 1, [])];
end

function plus = makes_plus_nan()
  % Whether this processor makes +NaN from operands that hold none (ARM,
  % POWER and z do; x86 makes -NaN): it makes one and reads its sign bit.
  infinity = Inf;
  made = infinity - infinity;
  plus = bitshift(typecast(made, 'uint64'), -63) == 0;
end

function c = parse_case(line, plusNaN)
  % module ; name ; argument ; ... ; => ; expectation ; ...
  fields = strtrim(regexp(line, ';', 'split'));
  c.module = fields{1};
  c.name = fields{2};
  c.args = {};
  c.labels = {};
  c.copied = false(1, 0);
  c.made = true;
  c.expect = struct('target', {}, 'values', {}, 'anyNaN', {});
  c.expects_error = false;
  c.error_id = '';
  c.checks_message = false;
  c.message = '';
  k = 3;
  while ~strcmp(fields{k}, '=>')
    [c.labels{end + 1}, c.args{end + 1}, c.copied(end + 1), made] = parse_argument(fields{k});
    c.made = c.made && made;
    k = k + 1;
  end
  for k = k + 1:numel(fields)
    [key, rest] = strtok(fields{k});
    rest = strtrim(rest);
    switch key
      case 'error'
        c.expects_error = true;
        if ~strcmp(rest, '-')
          c.error_id = rest;
        end
      case 'message'
        c.checks_message = true;
        c.message = rest;
      otherwise
        [values, anyNaN] = parse_values(rest);
        c.expect(end + 1) = struct('target', key, 'values', values, 'anyNaN', anyNaN);
    end
  end
  % On a processor that makes +NaN, target@plusnan replaces target: a NaN
  % that arithmetic makes from operands that hold none is +NaN there, where
  % x86 makes -NaN.
  targets = {c.expect.target};
  marked = ~cellfun(@isempty, regexp(targets, '@plusnan$', 'once'));
  if ~plusNaN
    c.expect = c.expect(~marked);
  else
    plain = strrep(targets(marked), '@plusnan', '');
    c.expect = c.expect(marked | ~ismember(targets, plain));
    for k = find(marked(marked | ~ismember(targets, plain)))
      c.expect(k).target = strrep(c.expect(k).target, '@plusnan', '');
    end
  end
end

function [label, value, copied, made] = parse_argument(field)
  % label class[+complex|+sparse|+copied] [RxC[xD...]] values; made is false
  % when this host cannot make the array: a dimension beyond its largest
  % index, or an array it has no room for.
  parts = regexp(strtrim(field), '\s+', 'split');
  label = parts{1};
  kind = regexp(parts{2}, '\+', 'split');
  values = parse_values(parts{end});
  if numel(parts) == 4
    dims = str2double(regexp(parts{3}, 'x', 'split'));
  else
    dims = [numel(values), 1];
  end
  copied = any(strcmp(kind, 'copied'));
  value = [];
  made = all(dims <= largest_index());
  if ~made
    return;
  end
  try
    value = reshape(values, dims);
  catch
    made = false;
    return;
  end
  if any(strcmp(kind, 'complex'))
    value = complex(value, ones(dims));
  end
  if any(strcmp(kind, 'sparse'))
    value = sparse(value);
  end
  switch kind{1}
    case 'double'
    case 'logical'
      value = logical(value);
    case 'char'
      value = char(value);
    otherwise
      value = cast(value, kind{1});
  end
end

function n = largest_index()
  % The largest dimension this host's arrays may have.
  if exist('sizemax', 'builtin') || exist('sizemax', 'file')
    n = double(sizemax());
  else
    [~, n] = computer();
  end
end

function [values, anyNaN] = parse_values(text)
  % Comma-separated numbers, nan (any NaN), inf, -inf, -0, 0x<16 hex digits>
  % (exact bits), v*N for N copies, or [] for none.
  values = zeros(0, 1);
  anyNaN = false(0, 1);
  if strcmp(text, '[]')
    return;
  end
  items = regexp(text, ',', 'split');
  for n = 1:numel(items)
    [token, copies] = strtok(items{n}, '*');
    if isempty(copies)
      copies = 1;
    else
      copies = str2double(copies(2:end));
    end
    isAny = false;
    switch token
      case 'nan'
        value = NaN;
        isAny = true;
      case 'inf'
        value = Inf;
      case '-inf'
        value = -Inf;
      case '-0'
        value = -0;
      otherwise
        if numel(token) == 18 && strncmp(token, '0x', 2)
          value = hex2num(token(3:end));
        else
          value = str2double(token);
        end
    end
    values = [values; repmat(value, copies, 1)]; %#ok<AGROW>
    anyNaN = [anyNaN; repmat(isAny, copies, 1)]; %#ok<AGROW>
  end
end

%!assert (conetools_selftest (), 0)
