# Writes the check page: the template with the Ed25519 library's file put in
# place of @TWEETNACL@, so that the page needs nothing but itself.
# cmake -DTEMPLATE=... -DSCRIPT=... -DOUTPUT=... -P inline-script.cmake
file(READ "${TEMPLATE}" page)
file(READ "${SCRIPT}" script)
string(FIND "${page}" "@TWEETNACL@" at)
if(at LESS 0)
    message(FATAL_ERROR "${TEMPLATE} has no @TWEETNACL@")
endif()
string(REPLACE "@TWEETNACL@" "${script}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
