# Writes the talvor-cli manual page from the tool's own --help texts, so the
# page says what the program says.
#   cmake -DCLI=<talvor-cli> -DVERSION=<x.y.z> -DOUT=<talvor-cli.1> -P man_page.cmake
function(help_text out)
  execute_process(COMMAND ${CLI} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} ${ARGN} --help failed")
  endif()
  # Usage lines name the program as it was started: the build's path.
  string(REPLACE "${CLI}" "talvor-cli" text "${text}")
  # troff: a backslash is written \e; a line starting with . or ' is a request.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_text(main)
set(page ".TH TALVOR-CLI 1 \"\" \"talvor ${VERSION}\" \"User Commands\"
.SH NAME
talvor-cli \\- read, show and convert powder X-ray diffraction measurement files
.SH SYNOPSIS
.B talvor-cli show
[\\fB--json\\fR [\\fB--data\\fR]] [\\fB--range\\fR \\fIK\\fR] \\fIFILE\\fR...
.br
.B talvor-cli convert
\\fIFILE\\fR... \\fB--format\\fR \\fINAME\\fR \\fB--out\\fR \\fIDIR\\fR
.br
.B talvor-cli convert
\\fIFILE\\fR \\fB-o\\fR \\fIOUTPUT\\fR
.br
.B talvor-cli formats
[\\fB--json\\fR]
.SH DESCRIPTION
.nf
${main}.fi
")
foreach(command show convert formats)
  help_text(sub ${command})
  string(APPEND page ".SS ${command}\n.nf\n${sub}.fi\n")
endforeach()
string(APPEND page ".SH EXIT STATUS
0 when everything converted (warnings are printed but do not fail), 1 when some file failed,
2 for a usage error.
.SH DIAGNOSTICS
Errors go to standard error as \\fBtalvor-cli: FILE: reason\\fR.
")
file(WRITE ${OUT} "${page}")
