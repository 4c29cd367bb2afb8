% REFUSED  Calls a module with arguments that it must refuse.
%   problem = refused(module, args, id) returns '' when the call failed with
%   identifier id (with '' for pairstash's class test, whose message is
%   fixed), with a message that names the module, and left every argument
%   bit for bit as it was; otherwise a description of what went wrong.
%   refused(module, args, id, message) also requires that message text.
function problem = refused(module, args, id, message)
  problem = '';
  before = cellfun(@snapshot, args, 'UniformOutput', false);
  try
    feval(module, args{:});
    problem = 'expected an error, the call succeeded';
    return;
  catch err
  end
  if isempty(id)
    message = 'lbfgs_end must be int32';
  end
  if ~strcmp(err.identifier, id)
    problem = sprintf('identifier "%s", expected "%s" (%s)', err.identifier, id, err.message);
  elseif nargin > 3 || isempty(id)
    if ~strcmp(err.message, [module ': ' message])
      problem = sprintf('message "%s", expected "%s"', err.message, message);
    end
  elseif ~strncmp(err.message, [module ': '], numel(module) + 2)
    problem = ['the message does not name the module: ' err.message];
  end
  if isempty(problem) && ~isequal(cellfun(@snapshot, args, 'UniformOutput', false), before)
    problem = 'an input changed although the call failed';
  end
end
