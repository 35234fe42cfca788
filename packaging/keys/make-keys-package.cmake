# cmake -P make-keys-package.cmake: builds zentro-keys-MAKER_VERSION_all.deb,
# a small Debian package of a device maker's minisign public keys, so that
# keys can be added and retired without rebuilding zentro. Called by the
# target keys-package of packaging/CMakeLists.txt with:
#   MAKER       the maker's name in the package name (lower case, digits, + - .)
#   KEYS        a folder of *.pub files, or one .pub file
#   VERSION     the package's version (raise it with every change of keys)
#   MAINTAINER  "Name <mail>"
#   COPYRIGHT   years and holder
#   SOURCE      this folder; OUT  the folder the package goes to
if(NOT MAKER MATCHES "^[a-z0-9][a-z0-9.+-]*$")
  message(FATAL_ERROR "ZENTRO_KEYS_MAKER: give the maker's name, lower case (a-z, 0-9, + - .): '${MAKER}'")
endif()
if(NOT VERSION MATCHES "^[0-9][A-Za-z0-9.+~-]*$")
  message(FATAL_ERROR "ZENTRO_KEYS_VERSION: not a Debian version: '${VERSION}'")
endif()
if(IS_DIRECTORY "${KEYS}")
  file(GLOB keys "${KEYS}/*.pub")
elseif(EXISTS "${KEYS}" AND KEYS MATCHES "\\.pub$")
  set(keys "${KEYS}")
endif()
if(NOT keys)
  message(FATAL_ERROR "ZENTRO_KEYS: no folder with *.pub files, nor a .pub file: '${KEYS}'")
endif()
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(GZIP gzip REQUIRED)

set(name zentro-keys-${MAKER})
set(stage ${OUT}/${name}-stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/DEBIAN ${stage}/opt/zentro/package-keys ${stage}/usr/share/doc/${name})
set(listed "")
set(described "")
foreach(key ${keys})
  get_filename_component(file ${key} NAME)
  # Each key must be one minisign reads (two lines, the second base64).
  file(STRINGS ${key} lines)
  list(LENGTH lines count)
  list(GET lines 0 first)
  if(NOT count EQUAL 2 OR NOT first MATCHES "^untrusted comment: ")
    message(FATAL_ERROR "${key}: not a minisign public key")
  endif()
  file(COPY_FILE ${key} ${stage}/opt/zentro/package-keys/${file})
  string(APPEND listed " ${file}")
  string(APPEND described " ${file}\n")
endforeach()

file(WRITE ${stage}/DEBIAN/control
"Package: ${name}
Version: ${VERSION}
Architecture: all
Maintainer: ${MAINTAINER}
Depends: zentro
Section: utils
Priority: optional
Description: package keys of ${MAKER} for zentro
 The minisign public keys with which ${MAKER} signs its update packages for
 zentro, installed into /opt/zentro/package-keys. With a key installed,
 zentro sends only update packages signed by one of them.
 .
 The keys:
${described}")
# The date of the build (SOURCE_DATE_EPOCH, when set, gives it).
string(TIMESTAMP today "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${stage}/changelog
"${name} (${VERSION}) unstable; urgency=medium

  * The package keys:${listed}.

 -- ${MAINTAINER}  ${today}
")
execute_process(COMMAND ${GZIP} -9n -c ${stage}/changelog
  OUTPUT_FILE ${stage}/usr/share/doc/${name}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${stage}/changelog)
file(WRITE ${stage}/usr/share/doc/${name}/copyright
"${name} ${VERSION}

Copyright ${COPYRIGHT}
License: proprietary. All rights reserved: no part of this package may be
 copied, changed or passed on without the written permission of the
 copyright holder.
")
file(READ ${SOURCE}/lintian-overrides overrides)
string(REPLACE "zentro-keys:" "${name}:" overrides "${overrides}")
file(WRITE ${stage}/usr/share/lintian/overrides/${name} "${overrides}")
# Files 0644, folders 0755, whatever the umask.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${stage}/*)
foreach(path ${staged})
  if(IS_DIRECTORY ${path})
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
set(deb ${OUT}/${name}_${VERSION}_all.deb)
execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build ${stage} ${deb} COMMAND_ERROR_IS_FATAL ANY
  OUTPUT_QUIET)
file(REMOVE_RECURSE ${stage})
message(STATUS "Keys package: ${deb}")
