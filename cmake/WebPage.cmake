# The page of the web build, in BRIM_WEB_SITE_DIR: brimstack.js/.wasm, the content and the two fonts
# preloaded as brimstack.data, and the page's own files from web/ (page, script, manifest, service
# worker, icon).
add_executable(brimstack ${CMAKE_SOURCE_DIR}/app/WebMain.cpp)
target_link_libraries(brimstack PRIVATE app_window)
set_target_properties(brimstack PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${BRIM_WEB_SITE_DIR}")
set(web_fonts /usr/share/fonts/truetype/dejavu)
target_link_options(brimstack PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js -lopenal
  "-sEXPORTED_RUNTIME_METHODS=[ccall,cwrap,UTF8ToString,FS,IDBFS,addRunDependency,removeRunDependency]"
  "-sEXPORTED_FUNCTIONS=[_main,_malloc,_free]"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${web_fonts}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${web_fonts}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
# The data file is made at link time: a content change links again.
file(GLOB_RECURSE web_content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET brimstack APPEND PROPERTY LINK_DEPENDS ${web_content})

file(GLOB web_page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*")
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory "${BRIM_WEB_SITE_DIR}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web_page_files} "${BRIM_WEB_SITE_DIR}/"
  DEPENDS ${web_page_files}
  COMMENT "Copying the page's files")
