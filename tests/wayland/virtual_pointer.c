/* A pointer device for tests, in the seat of a wlroots compositor (through its virtual-pointer
 * protocol) until its input ends. A seat without any pointer device offers clients no pointer,
 * and sway's `seat seat0 cursor set` moves nothing while a button is held, so drags need a device.
 * Commands, one a line on standard input:
 *   move X Y W H   the pointer to (X, Y) of the W x H layout (absolute)
 *   press          left button down
 *   release        left button up
 * Build: cc -o virtual-pointer virtual_pointer.c -lwayland-client */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <wayland-client.h>

/* The two interfaces of the protocol this needs, as its XML declares them (requests in order). */
extern const struct wl_interface virtual_pointer_interface;

static const struct wl_interface* manager_create_types[] = {&wl_seat_interface, &virtual_pointer_interface};
static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", manager_create_types},
    {"destroy", "", NULL},
};
static const struct wl_interface manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0,
                                                      NULL};

static const struct wl_interface* no_types[] = {NULL, NULL, NULL, NULL, NULL};
static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},     {"motion_absolute", "uuuuu", no_types}, {"button", "uuu", no_types},
    {"axis", "uuf", no_types},       {"frame", "", no_types},                {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},   {"axis_discrete", "uufi", no_types},    {"destroy", "", no_types},
};
const struct wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, NULL};

static struct wl_seat* seat;
static struct wl_proxy* manager;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, "wl_seat") == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, manager_interface.name) == 0) {
    manager = wl_registry_bind(registry, name, &manager_interface, 1);
  }
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "virtual-pointer: no Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !manager) {
    fprintf(stderr, "virtual-pointer: the compositor has no seat or no virtual-pointer protocol\n");
    return 1;
  }
  struct wl_proxy* pointer = wl_proxy_marshal_constructor(manager, 0, &virtual_pointer_interface, seat, NULL);
  if (!pointer || wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "virtual-pointer: the compositor refused the device\n");
    return 1;
  }
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint32_t millis = (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    unsigned x, y, width, height;
    if (sscanf(line, "move %u %u %u %u", &x, &y, &width, &height) == 4) {
      wl_proxy_marshal(pointer, 1, millis, x, y, width, height); /* motion_absolute */
    } else if (strncmp(line, "press", 5) == 0) {
      wl_proxy_marshal(pointer, 2, millis, 272u, 1u); /* button: BTN_LEFT pressed */
    } else if (strncmp(line, "release", 7) == 0) {
      wl_proxy_marshal(pointer, 2, millis, 272u, 0u);
    } else {
      fprintf(stderr, "virtual-pointer: unknown command: %s", line);
      continue;
    }
    wl_proxy_marshal(pointer, 4); /* frame */
    if (wl_display_roundtrip(display) < 0) return 1;
  }
  return 0;
}
