% STANDIN_MEX  A stand-in for a host's mex command, to test build_modules.
%   standin_mex (args...) appends its arguments to the global
%   standin_mex_calls and builds the module with mkoctfile as the host's mex
%   would: -outdir and -output name the file (NAME.mex), -I and -D pass
%   through, VAR=value sets the variable with $VAR taken as empty, -R2017b
%   selects the current interface, which current_interface_on_octave.cpp
%   maps onto Octave's own.
%   With the global standin_mex_record_only set, it only records.
function standin_mex (varargin)
  global standin_mex_calls standin_mex_record_only
  standin_mex_calls{end+1} = varargin;
  if standin_mex_record_only
    return;
  end
  here = fileparts (mfilename ('fullpath'));
  variables = '';
  options = '';
  sources = sprintf ('"%s" ', fullfile (here, 'current_interface_on_octave.cpp'));
  k = 1;
  while k <= numel (varargin)
    arg = varargin{k};
    if any (strcmp (arg, {'-outdir', '-output'}))
      value.(arg(2:end)) = varargin{k + 1};
      k += 2;
      continue;
    end
    if strcmp (arg, '-R2017b')
    elseif ~isempty (regexp (arg, '^[A-Z]+=', 'once'))
      [name, rest] = strtok (arg, '=');
      variables = sprintf ('%s%s="%s" ', variables, name, strrep (rest(2:end), ['$' name], ''));
    elseif strncmp (arg, '-I', 2) || strncmp (arg, '-D', 2)
      options = sprintf ('%s"%s" ', options, arg);
    else
      sources = sprintf ('%s"%s" ', sources, arg);
    end
    k += 1;
  end
  target = fullfile (value.outdir, [value.output '.mex']);
  [status, output] = system (sprintf ('%s mkoctfile --mex %s -o "%s" %s', variables, options, target, sources));
  if status ~= 0
    error ('standin_mex:compile', 'standin_mex: mkoctfile failed:\n%s', output);
  end
end
