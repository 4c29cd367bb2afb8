% SNAPSHOT  The bytes of a value, taken now, to compare with the value later.
%   bytes = snapshot(value) serializes class, shape and contents (real and
%   imaginary bits, sparse pattern, cell and struct members, handles) into a
%   new uint8 row. A plain "before = value" would share storage with value in
%   Octave, so an in-place write by a module would change both and go unseen.
function bytes = snapshot(value)
  header = uint8([class(value), sprintf(' %d', size(value)), ';']);
  if issparse(value)
    [i, j, v] = find(value);
    bytes = [header, snapshot(i), snapshot(j), snapshot(full(v))];
  elseif isnumeric(value) || islogical(value) || ischar(value)
    if islogical(value) || ischar(value)
      value = double(value);
    end
    bytes = [header, reshape(typecast(real(value(:)), 'uint8'), 1, []), ...
             reshape(typecast(imag(value(:)), 'uint8'), 1, [])];
  elseif iscell(value)
    parts = cellfun(@snapshot, value(:)', 'UniformOutput', false);
    bytes = [header, parts{:}];
  elseif isstruct(value)
    names = fieldnames(value);
    parts = cellfun(@snapshot, struct2cell(value(:)), 'UniformOutput', false);
    bytes = [header, uint8(strjoin(names', ',')), parts{:}];
  elseif isa(value, 'function_handle')
    bytes = [header, uint8(func2str(value))];
  else
    bytes = [header, uint8(disp(value))];
  end
end
