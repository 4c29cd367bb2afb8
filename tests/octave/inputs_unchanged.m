% INPUTS_UNCHANGED  True when every array in cell a has the class, shape and
% bits (real and imaginary) of the one in b.
function ok = inputs_unchanged(a, b)
  ok = true;
  for k = 1:numel(a)
    x = a{k};
    z = b{k};
    if ~strcmp(class(x), class(z)) || ~isequal(size(x), size(z)) || issparse(x) ~= issparse(z)
      ok = false;
    elseif isfloat(x) && ~issparse(x)
      ok = ok && isequal(typecast(real(x(:)), 'uint8'), typecast(real(z(:)), 'uint8')) ...
              && isequal(typecast(imag(x(:)), 'uint8'), typecast(imag(z(:)), 'uint8'));
    else
      ok = ok && isequal(x, z);
    end
  end
end
