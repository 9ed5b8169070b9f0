# be_add_image(<name> <sources>...): an image that runs by itself and loads as an add-on.
function(be_add_image name)
  add_library(${name} SHARED ${ARGN})
endfunction()
