include_guard(GLOBAL)

# Turns Qt's moc off for a one-source target whose source declares no Qt meta-object: its own moc
# step (a compiler run for the predefined macros, a generated source to compile) would produce
# nothing. The source's next change configures again, so a meta-object added later turns moc on.
function(kestrivane_moc_only_when_needed target source)
  file(STRINGS "${source}" markers REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
  if(NOT markers)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  endif()
endfunction()
