// The two data-control protocols behind one set of names: their interfaces
// have the same requests and events in the same order, and differ only in
// their names.
#pragma once

#include <string_view>

#include <wayland-client.h>

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace zarvo {

// Generates a struct of types and static forwarders, so that code templated on the struct can
// speak either protocol without a run-time switch. The prefix is pasted into the generated names
// and also turned into text: `ext_data_control` gives the type `ext_data_control_manager_v1` and
// the same words as manager_name, so the type and the advertised name cannot drift apart. The
// destroy and add_listener overloads are told apart by pointer type alone. Nothing here owns a
// proxy: whoever creates one must destroy it. libwayland keeps the listener's address and not a
// copy, so a listener must outlive its proxy.
#define ZARVO_DATA_CONTROL_PROTOCOL(Name, prefix)                                                             \
  struct Name {                                                                                              \
    using Manager = prefix##_manager_v1;                                                                     \
    using Device = prefix##_device_v1;                                                                       \
    using Source = prefix##_source_v1;                                                                       \
    using Offer = prefix##_offer_v1;                                                                         \
    using DeviceListener = prefix##_device_v1_listener;                                                      \
    using SourceListener = prefix##_source_v1_listener;                                                      \
    static constexpr std::string_view manager_name = #prefix "_manager_v1";                                  \
    static const wl_interface* manager_interface() { return &prefix##_manager_v1_interface; }                \
    static Source* create_source(Manager* m) { return prefix##_manager_v1_create_data_source(m); }           \
    static Device* get_device(Manager* m, wl_seat* seat) { return prefix##_manager_v1_get_data_device(m, seat); } \
    static void destroy(Manager* m) { prefix##_manager_v1_destroy(m); }                                     \
    static void set_selection(Device* d, Source* s) { prefix##_device_v1_set_selection(d, s); }              \
    static int add_listener(Device* d, const DeviceListener* l, void* data) {                                \
      return prefix##_device_v1_add_listener(d, l, data);                                                    \
    }                                                                                                        \
    static void destroy(Device* d) { prefix##_device_v1_destroy(d); }                                        \
    static void offer(Source* s, const char* mime_type) { prefix##_source_v1_offer(s, mime_type); }          \
    static int add_listener(Source* s, const SourceListener* l, void* data) {                                \
      return prefix##_source_v1_add_listener(s, l, data);                                                    \
    }                                                                                                        \
    static void destroy(Source* s) { prefix##_source_v1_destroy(s); }                                        \
    static void destroy(Offer* o) { prefix##_offer_v1_destroy(o); }                                          \
  }

// The two structs share member names but no types, so passing one protocol's device, source or
// listener to the other's functions does not compile. A request added to the macro must exist
// under both prefixes, or one of these two expansions fails.
ZARVO_DATA_CONTROL_PROTOCOL(ExtDataControl, ext_data_control);
// The prefix has to be spelled as in the generated symbols, with the leading `z` that the header's
// file name lacks.
ZARVO_DATA_CONTROL_PROTOCOL(WlrDataControl, zwlr_data_control);

#undef ZARVO_DATA_CONTROL_PROTOCOL

}  // namespace zarvo
