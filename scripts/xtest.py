"""Keys sent to an X server through XTEST and windows read back through Xlib, from ctypes.

The benchmarks' one driver of a window on Xvfb: no xdotool, so a key costs microseconds.
"""
import ctypes as C
import time

ulong = C.c_ulong
ZPIXMAP = 2
ALL_PLANES = ~0 & 0xFFFFFFFFFFFFFFFF
IS_VIEWABLE = 2


class Attributes(C.Structure):
    _fields_ = [("x", C.c_int), ("y", C.c_int), ("width", C.c_int), ("height", C.c_int),
                ("border_width", C.c_int), ("depth", C.c_int), ("visual", C.c_void_p),
                ("root", ulong), ("c_class", C.c_int), ("bit_gravity", C.c_int),
                ("win_gravity", C.c_int), ("backing_store", C.c_int), ("backing_planes", ulong),
                ("backing_pixel", ulong), ("save_under", C.c_int), ("colormap", ulong),
                ("map_installed", C.c_int), ("map_state", C.c_int), ("all_event_masks", C.c_long),
                ("your_event_mask", C.c_long), ("do_not_propagate_mask", C.c_long),
                ("override_redirect", C.c_int), ("screen", C.c_void_p)]


class Image(C.Structure):
    _fields_ = [("width", C.c_int), ("height", C.c_int), ("xoffset", C.c_int),
                ("format", C.c_int), ("data", C.POINTER(C.c_char)), ("byte_order", C.c_int),
                ("bitmap_unit", C.c_int), ("bitmap_bit_order", C.c_int), ("bitmap_pad", C.c_int),
                ("depth", C.c_int), ("bytes_per_line", C.c_int), ("bits_per_pixel", C.c_int)]


x11 = C.CDLL("libX11.so.6")
xtst = C.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = C.c_void_p
x11.XOpenDisplay.argtypes = [C.c_char_p]
x11.XDefaultRootWindow.restype = ulong
x11.XDefaultRootWindow.argtypes = [C.c_void_p]
x11.XQueryTree.argtypes = [C.c_void_p, ulong, C.POINTER(ulong), C.POINTER(ulong),
                           C.POINTER(C.POINTER(ulong)), C.POINTER(C.c_uint)]
x11.XFetchName.argtypes = [C.c_void_p, ulong, C.POINTER(C.c_char_p)]
x11.XGetWindowAttributes.argtypes = [C.c_void_p, ulong, C.POINTER(Attributes)]
x11.XGetImage.restype = C.POINTER(Image)
x11.XGetImage.argtypes = [C.c_void_p, ulong, C.c_int, C.c_int, C.c_uint, C.c_uint, ulong, C.c_int]
x11.XDestroyImage.argtypes = [C.POINTER(Image)]
x11.XFree.argtypes = [C.c_void_p]
x11.XSync.argtypes = [C.c_void_p, C.c_int]
x11.XResizeWindow.argtypes = [C.c_void_p, ulong, C.c_uint, C.c_uint]
x11.XStringToKeysym.restype = ulong
x11.XStringToKeysym.argtypes = [C.c_char_p]
x11.XKeysymToKeycode.restype = C.c_ubyte
x11.XKeysymToKeycode.argtypes = [C.c_void_p, ulong]
xtst.XTestFakeKeyEvent.argtypes = [C.c_void_p, C.c_uint, C.c_int, ulong]
x11.XSetErrorHandler.argtypes = [C.c_void_p]
# A window that goes away between listing and reading it is no reason to end the benchmark.
_IGNORE_ERRORS = C.CFUNCTYPE(C.c_int, C.c_void_p, C.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(C.cast(_IGNORE_ERRORS, C.c_void_p))


class XDisplay:
    """One connection to the X server of $DISPLAY (or `name`)."""

    def __init__(self, name=None):
        self.display = x11.XOpenDisplay(name.encode() if name else None)
        if not self.display:
            raise SystemExit("cannot open the X display")
        self.root = x11.XDefaultRootWindow(self.display)
        self.shift = self.keycode("Shift_L")

    def window(self, name_prefix=b"biorhythm"):
        """The shown top-level window whose name starts with the prefix, with its size, or None."""
        r, p, n = ulong(), ulong(), C.c_uint()
        children = C.POINTER(ulong)()
        if not x11.XQueryTree(self.display, self.root, C.byref(r), C.byref(p),
                              C.byref(children), C.byref(n)):
            return None
        found = None
        for i in range(n.value):
            a = Attributes()
            if not x11.XGetWindowAttributes(self.display, children[i], C.byref(a)) or \
                    a.map_state != IS_VIEWABLE:
                continue
            name = C.c_char_p()
            if x11.XFetchName(self.display, children[i], C.byref(name)) and name.value and \
                    name.value.startswith(name_prefix):
                found = (children[i], a.width, a.height)
        if children:
            x11.XFree(children)
        return found

    def grab(self, w, x, y, width, height):
        """The window's pixels in that rectangle, 4 bytes each (BGRX), or None."""
        image = x11.XGetImage(self.display, w, x, y, width, height, ALL_PLANES, ZPIXMAP)
        if not image:
            return None
        data = C.string_at(image.contents.data, image.contents.bytes_per_line * height)
        x11.XDestroyImage(image)
        return data

    def pixel(self, w, x, y):
        data = self.grab(w, x, y, 1, 1)
        return None if data is None else int.from_bytes(data[:4], "little") & 0xFFFFFF

    def resize(self, w, width, height):
        x11.XResizeWindow(self.display, w, width, height)
        x11.XSync(self.display, 0)

    def keycode(self, name):
        return x11.XKeysymToKeycode(self.display, x11.XStringToKeysym(name.encode()))

    def press(self, name, shift=False):
        """One key by its keysym name ("a", "Return", "BackSpace"), pressed and released."""
        code = self.keycode(name)
        if shift:
            xtst.XTestFakeKeyEvent(self.display, self.shift, 1, 0)
        xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        if shift:
            xtst.XTestFakeKeyEvent(self.display, self.shift, 0, 0)
        x11.XSync(self.display, 0)

    def type_text(self, text, pause=0.01):
        for ch in text:
            if ch == " ":
                self.press("space")
            elif ch.isupper():
                self.press(ch.lower(), shift=True)
            else:
                self.press(ch)
            time.sleep(pause)

    def type_request(self, name, dates, pause=0.01):
        """The form's name, then each date part after Right."""
        self.type_text(name, pause)
        for part in dates:
            self.press("Right")
            time.sleep(pause)
            self.type_text(part, pause)
