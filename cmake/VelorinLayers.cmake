# The layers are held by the build: a file can include a header only of its own target or of a
# target it links, as with libraries that export only their public headers. Each target gets an
# include root of its own under the build folder, a tree of links that holds just the folders or
# headers it shows, so that includes still read "folder/file.h" from the source tree.
#
#   velorin_include_root(TARGET PUBLIC|PRIVATE|INTERFACE [FOLDERS folder...] [HEADERS file...])
#
# FOLDERS and HEADERS are paths under the project root. A PRIVATE root serves the target's own
# sources (a backend's internals); a PUBLIC one its users as well.
function(velorin_include_root target scope)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FOLDERS;HEADERS")
    string(TOLOWER "${scope}" kind)
    set(root "${PROJECT_BINARY_DIR}/include/${target}.${kind}")
    foreach(path IN LISTS arg_FOLDERS arg_HEADERS)
        if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${path}")
            message(FATAL_ERROR "velorin_include_root(${target}): no ${path} in the source tree")
        endif()
        get_filename_component(parent "${root}/${path}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${path}" "${root}/${path}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} "${root}")
endfunction()

# The headers directly in a folder, as paths under the project root, less those named in
# EXCEPT (file names). New headers join at the next configure.
function(velorin_headers_in out folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCEPT")
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}"
         "${PROJECT_SOURCE_DIR}/${folder}/*.h")
    foreach(name IN LISTS arg_EXCEPT)
        list(REMOVE_ITEM headers "${folder}/${name}")
    endforeach()
    set(${out} ${headers} PARENT_SCOPE)
endfunction()
