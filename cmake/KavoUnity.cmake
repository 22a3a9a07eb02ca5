# Every target, product code and test programs, is built in unity batches:
# the sources of a target are compiled a batch at a time, each batch one
# compilation unit that includes its sources, so that the headers they share
# (the standard library's, Qt's, our own, or the precompiled header, whose
# loading takes a second or two) are read and their templates instantiated
# once a batch instead of once a source. It about halves the compile time of
# a clean build.
#
# A batch is one unit: the names a source keeps to itself (an anonymous
# namespace, `static`) are seen by the sources after it in its batch, and so
# are its macros and `using namespace`s. Two sources of a batch with a helper
# of the same name do not compile. Name the helpers apart, or, where that
# is not clean, list the source in KAVO_UNITY_SKIP below: it is then compiled
# alone, as without batches. KAVO_UNITY_BUILD=OFF builds every source alone.
option(KAVO_UNITY_BUILD "Build in unity batches" ON)
set(CMAKE_UNITY_BUILD ${KAVO_UNITY_BUILD})
# Sixteen sources a batch (the lists below are for sixteen).
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
# GCC warns of a type that has a member or base of an anonymous namespace
# when the type is defined outside the unit's main file, as in a header
# that several units read. A batch's sources are all outside its main file,
# each still compiled in one unit only: a test fixture of an anonymous
# namespace would be warned of in every test source. Without batches the
# warning is given as before.
if(KAVO_UNITY_BUILD)
  add_compile_options(-Wno-subobject-linkage)
endif()

# The sources compiled alone (paths from the top of the tree). These two
# are also compiled into programs that link their library: a batch is one
# member of the library, and taken for another source's sake it would bring
# a second copy of their definitions.
set(KAVO_UNITY_SKIP
  client/net/kavo_transport.cpp
  testing/tcp_peer.cpp
)
# These have a helper, a constant or a type of the same name as one of a
# source before them in their batch.
list(APPEND KAVO_UNITY_SKIP
  client/main/kavo_first_use.cpp
  client/main/kavo_job_panels.cpp
  client/net/kavo_expand_replies.cpp
  client/net/kavo_list_replies.cpp
  client/net/kavo_status_replies.cpp
  client/screens/kavo_chart3d.cpp
  client/screens/kavo_cpu_pages.cpp
  client/screens/kavo_file_detail.cpp
  client/screens/kavo_file_openers.cpp
  client/screens/kavo_file_view.cpp
  client/screens/kavo_history_startstop.cpp
  client/screens/kavo_overview.cpp
  client/screens/kavo_priority_charts.cpp
  client/screens/kavo_process_detail.cpp
  client/screens/kavo_process_detail_page.cpp
  client/screens/kavo_process_detail_replies.cpp
  client/screens/kavo_std_requests.cpp
  client/screens/kavo_view_job.cpp
  client/views/kavo_ftp_kinds.cpp
  client/views/kavo_kinds_alarms.cpp
  client/views/kavo_kinds_filelist.cpp
  client/views/kavo_kinds_hist.cpp
  client/views/kavo_kinds_process.cpp
  client/views/kavo_kinds_sqlmp.cpp
  client/views/kavo_kinds_sqs.cpp
  client/views/kavo_kinds_subsys.cpp
  server/collect/req_ems.cpp
  server/collect/req_file.cpp
  server/collect/req_list_vol.cpp
  server/collect/req_mdisk.cpp
  server/collect/req_mdiskfile.cpp
  server/collect/req_mentity.cpp
  server/collect/req_mfile.cpp
  server/collect/req_mprocess.cpp
  server/collect/req_msqlstmt.cpp
  server/collect/req_mwindow.cpp
  server/collect/req_mwindow_rows.cpp
  server/collect/req_processh.cpp
  server/collect/req_spool_cmd.cpp
  server/collect/req_spool_job.cpp
  server/core/core_collect.cpp
  server/core/core_context.cpp
  server/core/core_ddf.cpp
  server/core/core_general.cpp
  server/core/core_handlers.cpp
  server/core/core_pctrl.cpp
  server/core/core_pctrl_pair.cpp
  server/core/core_tcpip.cpp
  server/core/core_tcpip_accept.cpp
  server/history/req/hs_hreq.cpp
  server/platform/auth/auth.cpp
  server/platform/auth/logon_tries.cpp
  server/platform/ipc/socket.cpp
  server/platform/ipc/socket_frames.cpp
  server/platform/ipc/socket_listen.cpp
  server/platform/measure/meas.cpp
  server/platform/measure/meas_control.cpp
  server/platform/measure/meas_sampler.cpp
  server/platform/measure/meas_real_disk.cpp
  server/platform/names/internal_forms.cpp
  server/platform/probe/event.cpp
  server/platform/probe/fileinfo.cpp
  server/platform/probe/hometerm.cpp
  server/platform/probe/host.cpp
  server/platform/probe/io.cpp
  server/platform/probe/measure.cpp
  server/platform/probe/names.cpp
  server/platform/probe/net.cpp
  server/platform/probe/passwd.cpp
  server/platform/probe/procinfo.cpp
  server/platform/probe/time.cpp
  server/platform/proc/actions.cpp
  server/platform/proc/create.cpp
  server/platform/proc/pair.cpp
  server/platform/spool/spool_state.cpp
  server/platform/sql/sql.cpp
  server/subsys/znet/znet_storage.cpp
  server/util/ut_filename.cpp
  server/util/ut_procinfo.cpp
  server/util/ut_service.cpp
)
# The same, in the test programs.
list(APPEND KAVO_UNITY_SKIP
  client/main/tests/change_systems_test.cpp
  client/main/tests/probe_window_test.cpp
  client/platform/tests/kavo_registry_test.cpp
  client/screens/tests/charts_test.cpp
  client/screens/tests/emulators_screen_test.cpp
  client/screens/tests/expand_test.cpp
  client/screens/tests/process_detail_test.cpp
  client/screens/tests/topproc_test.cpp
  client/views/tests/expand_kinds_test.cpp
  client/views/tests/subsys_kinds_test.cpp
  client/views/tests/views_totals_test.cpp
  server/collect/tests/req_tmf_test.cpp
  server/history/tests/batch_process_test.cpp
  server/platform/files/tests/devinfo_test.cpp
  server/platform/files/tests/reclock_test.cpp
  server/platform/io/tests/disk_test.cpp
  server/platform/proc/tests/procinfo_sim_test.cpp
)

# Marks the sources of KAVO_UNITY_SKIP in every target that has them. Called
# once all folders are read.
function(kavo_unity_skip)
  if(NOT KAVO_UNITY_BUILD OR NOT KAVO_UNITY_SKIP)
    return()
  endif()
  set(skip)
  foreach(source IN LISTS KAVO_UNITY_SKIP)
    list(APPEND skip "${PROJECT_SOURCE_DIR}/${source}")
  endforeach()
  kavo_unity_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT sources)
      continue()
    endif()
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
      if(path IN_LIST skip)
        set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

function(kavo_unity_targets_below dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kavo_unity_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()
