# cmake -DSOURCE=<media file> -DDEST=<copy in bin> -DSTAMP=<record> -P copy_media.cmake
# Copies a media file beside the executable without ever overwriting an edit: the copy is
# replaced only while it is still what the build last put there (STAMP holds that file's
# SHA-256). A copy that differs from both is someone's edit: it is kept, and the build says so.
file(SHA256 ${SOURCE} source_hash)
set(copied_hash "")
if(EXISTS ${STAMP})
  file(READ ${STAMP} copied_hash)
endif()
if(EXISTS ${DEST})
  file(SHA256 ${DEST} dest_hash)
else()
  set(dest_hash "")
endif()
if(dest_hash STREQUAL "" OR dest_hash STREQUAL copied_hash OR dest_hash STREQUAL source_hash)
  file(COPY_FILE ${SOURCE} ${DEST})
  file(WRITE ${STAMP} ${source_hash})
else()
  message(NOTICE "${DEST} was edited since the build copied it there: kept as it is, not "
                 "replaced by ${SOURCE} (remove it to get that one)")
  file(WRITE ${STAMP} ${copied_hash})  # the rule is done; what was copied stays on record
endif()
