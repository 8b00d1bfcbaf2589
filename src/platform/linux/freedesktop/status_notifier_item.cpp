/*
 * Publishes a tray icon as a D-Bus object and asks the session's watcher to show it. The icon is
 * converted to the protocol's byte order once, at construction, and GDBus then calls back into two
 * static functions that recover the item from the user-data pointer: one answers property reads
 * from the stored look, the other turns clicks into handler calls. Export the object before
 * registering, because a host may read its properties as soon as the watcher announces it.
 * Destruction cancels a pending registration and takes the object off the bus.
 */
#include "platform/linux/freedesktop/status_notifier_item.h"

namespace vorlek::linux_platform {

namespace {

// Registration passes only a bus name to the watcher, so hosts look for the object at this fixed
// path.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr int kWatcherTimeoutMs = 5000;

// GDBus dispatches by this description: a property listed here needs a branch in on_get_property
// that returns exactly the declared type. export_object registers interfaces[0], so this interface
// must stay the first in the node.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The element type is passed explicitly because GVariant cannot infer it from an array without
// children. The result is a floating reference, which the caller hands on to GDBus or to a
// container.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Carries the callback through GIO's untyped user-data pointer. It lives on the heap, apart from
// the item, so it stays valid if the item is destroyed while the call is pending.
struct RegistrationCall {
  std::function<void(Status)> done;
};

}  // namespace

// Moves the fourth byte of each pixel to the front and shifts the other three up: R, G, B, A = 10,
// 20, 30, 40 becomes 40, 10, 20, 30.
std::vector<uint8_t> argb32_network_order(const RgbaImage& image) {
  std::vector<uint8_t> out(image.pixels.size());
  // Testing i + 3 keeps every read inside the buffer, also when it is empty. Bytes of an
  // incomplete last pixel are not copied and stay zero in the output.
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    out[i] = image.pixels[i + 3];
    out[i + 1] = image.pixels[i];
    out[i + 2] = image.pixels[i + 1];
    out[i + 3] = image.pixels[i + 2];
  }
  return out;
}

// argb_ is computed from look_.icon, not from the moved-from parameter, so look_ must stay
// declared before argb_ in the class.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, StatusNotifierLook look, StatusNotifierHandlers handlers)
    : bus_(GRef<GDBusConnection>::ref(bus)),
      look_(std::move(look)),
      argb_(argb32_network_order(look_.icon)),
      handlers_(std::move(handlers)),
      cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {}

StatusNotifierItem::~StatusNotifierItem() {
  // Cancelling makes a pending registration finish with G_IO_ERROR_CANCELLED, which its callback
  // takes as the sign not to run `done`.
  g_cancellable_cancel(cancellable_.get());
  // GDBus holds a bare pointer to this item, so the object must be unregistered before the members
  // go. A zero id means the export never succeeded.
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
  if (node_) g_dbus_node_info_unref(node_);
}

// Parses the description, then registers the object. After a failure at either step the destructor
// still works, as it releases only what was set.
Status StatusNotifierItem::export_object() {
  GError* error = nullptr;
  node_ = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (!node_) {
    GErrorPtr owned(error);
    return err(std::string("StatusNotifierItem: ") + (error ? error->message : "bad interface description"));
  }
  // The property setter is null because the interface declares its properties read-only.
  static const GDBusInterfaceVTable vtable = {&StatusNotifierItem::on_method_call,
                                              &StatusNotifierItem::on_get_property, nullptr, {}};
  // `this` is passed without a reference or a free function: the connection does not keep the item
  // alive.
  registration_ = g_dbus_connection_register_object(bus_.get(), kItemPath, node_->interfaces[0], &vtable, this,
                                                    nullptr, &error);
  if (!registration_) {
    GErrorPtr owned(error);
    return err(std::string("StatusNotifierItem: ") + (error ? error->message : "obyektni e'lon qilib bo'lmadi"));
  }
  return {};
}

// Sends the call and returns at once; the outcome arrives later through the lambda. That lambda
// captures nothing, as a C callback requires, and so never touches the item.
void StatusNotifierItem::register_with_watcher(std::function<void(Status)> done) {
  const char* unique_name = g_dbus_connection_get_unique_name(bus_.get());
  g_dbus_connection_call(
      bus_.get(), kStatusNotifierWatcherName, "/StatusNotifierWatcher", kStatusNotifierWatcherName,
      "RegisterStatusNotifierItem", g_variant_new("(s)", unique_name ? unique_name : ""), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kWatcherTimeoutMs, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back ownership of the object allocated for this call, so it is freed on each path,
        // including the cancelled one.
        std::unique_ptr<RegistrationCall> call(static_cast<RegistrationCall*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        GErrorPtr owned(error);
        if (reply) g_variant_unref(reply);
        // Cancelled means the item is gone: nothing to report to.
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        if (error) {
          call->done(err(std::string("StatusNotifierWatcher: ") + error->message));
        } else {
          call->done({});
        }
      },
      new RegistrationCall{std::move(done)});
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* me = static_cast<StatusNotifierItem*>(self);
  const std::string name = method;
  // Answer first: a handler may end the program.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (name == "Activate") {
    if (me->handlers_.on_activate) me->handlers_.on_activate();
  } else if (name == "ContextMenu") {
    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    if (me->handlers_.on_context_menu) me->handlers_.on_context_menu(x, y);
  }
  // SecondaryActivate (middle click) and Scroll have no action.
}

// Builds the a(iiay) value with one entry: width, height and the converted bytes. GVariant copies
// the bytes, so the result does not depend on argb_ afterwards.
GVariant* StatusNotifierItem::icon_pixmaps() const {
  // An image without area is reported as no pixmap at all, not as an entry of size zero.
  if (look_.icon.width == 0 || look_.icon.height == 0) return empty_pixmaps();
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  // The @ in the format takes an already built byte array and consumes its floating reference.
  g_variant_builder_add(&builder, "(ii@ay)", static_cast<gint32>(look_.icon.width),
                        static_cast<gint32>(look_.icon.height),
                        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb_.data(), argb_.size(), 1));
  return g_variant_builder_end(&builder);
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                              const char* property, GError** error, gpointer self) {
  auto* me = static_cast<StatusNotifierItem*>(self);
  const std::string name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(me->look_.id.c_str());
  if (name == "Title") return g_variant_new_string(me->look_.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return me->icon_pixmaps();
  if (name == "ToolTip") {
    // The fields are icon name, icon pixmaps, title and description; the tooltip text goes in as
    // the title.
    return g_variant_new("(s@a(iiay)ss)", "", me->icon_pixmaps(), me->look_.tooltip.c_str(), "");
  }
  // False tells hosts that the item handles activation itself, so a primary click should call
  // Activate rather than open the menu.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  // The path must be a valid D-Bus object path, since GVariant does not accept other strings here.
  if (name == "Menu") return g_variant_new_object_path(me->look_.menu_path.c_str());
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "IconName" || name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
      name == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  // GDBus expects a null result to come with the error set.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

}  // namespace vorlek::linux_platform
