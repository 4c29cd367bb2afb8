% READ_CASE_TABLE  Read the shared case table (format: tests/support/case_table.h).
%   cases = read_case_table(path) returns a struct array with fields module,
%   name, source, args (cell of values), labels, copied (logical per arg),
%   expect (struct array target/values/anyNaN), error_id, expects_error,
%   message, checks_message.
function cases = read_case_table(path)
  text = fileread(path);
  lines = strsplit(text, "\n");
  cases = struct('module', {}, 'name', {}, 'source', {}, 'args', {}, 'labels', {}, ...
                 'copied', {}, 'expect', {}, 'expects_error', {}, 'error_id', {}, ...
                 'checks_message', {}, 'message', {});
  for number = 1:numel(lines)
    line = strtrim(lines{number});
    if isempty(line) || line(1) == '#'
      continue;
    end
    fields = cellfun(@strtrim, strsplit(line, ';'), 'UniformOutput', false);
    c.module = fields{1};
    c.name = fields{2};
    c.source = sprintf('%s:%d', path, number);
    c.args = {};
    c.labels = {};
    c.copied = false(0);
    c.expect = struct('target', {}, 'values', {}, 'anyNaN', {});
    c.expects_error = false;
    c.error_id = '';
    c.checks_message = false;
    c.message = '';
    k = 3;
    while ~strcmp(fields{k}, '=>')
      [c.labels{end+1}, c.args{end+1}, c.copied(end+1)] = parse_argument(fields{k});
      k = k + 1;
    end
    for k = k+1:numel(fields)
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
          c.expect(end+1) = struct('target', key, 'values', values, 'anyNaN', anyNaN);
      end
    end
    cases(end+1) = c;
  end
end

function [label, value, copied] = parse_argument(field)
  parts = strsplit(field, ' ');
  parts = parts(~cellfun(@isempty, parts));
  label = parts{1};
  kind = strsplit(parts{2}, '+');
  values = parse_values(parts{end});
  if numel(parts) == 4
    dims = cellfun(@str2double, strsplit(parts{3}, 'x'));
  else
    dims = [numel(values), 1];
  end
  copied = any(strcmp(kind, 'copied'));
  value = reshape(values, dims);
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

function [values, anyNaN] = parse_values(text)
  values = zeros(0, 1);
  anyNaN = false(0, 1);
  if strcmp(text, '[]')
    return;
  end
  for item = strsplit(text, ',')
    [token, copies] = strtok(item{1}, '*');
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
    values = [values; repmat(value, copies, 1)];
    anyNaN = [anyNaN; repmat(isAny, copies, 1)];
  end
end
