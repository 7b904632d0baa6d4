# Finds GLUT for the toolkit and its users and makes it the target GLUT::GLUT, with nothing to
# give by hand on any platform. freeglut's own CMake package comes first: its targets carry what
# they need, for a static freeglut on Windows the define FREEGLUT_STATIC and the system libraries
# winmm and gdi32. A package that names library files which are not there is passed over (Debian
# 12's names the X input and video-mode development libraries, which its freeglut3-dev does not
# install). Otherwise CMake's FindGLUT, which knows nothing of a static freeglut, so on Windows
# a static archive gets the define and the libraries here. GLUT::GLUT stays undefined when no
# GLUT is found.
if(NOT TARGET GLUT::GLUT)
  find_package(FreeGLUT CONFIG QUIET)
  foreach(viewer_freeglut FreeGLUT::freeglut FreeGLUT::freeglut_static)
    if(TARGET ${viewer_freeglut})
      get_target_property(viewer_freeglut_needs ${viewer_freeglut} INTERFACE_LINK_LIBRARIES)
      foreach(viewer_needed IN LISTS viewer_freeglut_needs)
        if(IS_ABSOLUTE "${viewer_needed}" AND NOT EXISTS "${viewer_needed}")
          set(viewer_freeglut "")
        endif()
      endforeach()
      if(viewer_freeglut)
        add_library(GLUT::GLUT INTERFACE IMPORTED)
        set_target_properties(GLUT::GLUT PROPERTIES INTERFACE_LINK_LIBRARIES ${viewer_freeglut})
        break()
      endif()
    endif()
  endforeach()
  if(NOT TARGET GLUT::GLUT)
    find_package(GLUT QUIET)
    # A static archive rather than a DLL's import library: libglut.a, not libglut.dll.a.
    if(TARGET GLUT::GLUT AND WIN32 AND GLUT_glut_LIBRARY MATCHES "\\.a$"
       AND NOT GLUT_glut_LIBRARY MATCHES "\\.dll\\.a$")
      set_property(TARGET GLUT::GLUT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC)
      set_property(TARGET GLUT::GLUT APPEND PROPERTY INTERFACE_LINK_LIBRARIES winmm gdi32)
    endif()
  endif()
endif()
