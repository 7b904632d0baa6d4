// The web layer's page side, linked in with --js-library: the WebGL context on the canvas, the
// page's input events handed to the layer's GLUT (glut.cpp), the pop-up menu as a box on the
// page, the end of the program, and the hooks the page's tests read (window.ncubesReady,
// window.ncubesFrames).
//
// Positions go to the layer in CSS pixels from the canvas's top-left corner, modifiers as
// GLUT's bits (Shift 1, Ctrl 2, Alt 4).

var WebLayerLibrary = {
  $WebPage: {
    canvas: null,
    ended: false,
    buttonsHeld: 0,   // the mouse buttons held, as bits of 1 << GLUT's number
    pointer: [0, 0],  // where the mouse was last over the canvas: the keys' position
    menuLabels: [],   // the right button's menu, when one is attached
    menu: null,       // the open menu: its box and how it was opened
    menuKeys: {},     // keys pressed while the menu was open, by code, until let go
    ENDED_TEXT: 'n cubes has ended. Reload the page to start it again.',
    MENU_KEYS: ['Escape', ' ', 'Enter', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
                'PageUp', 'PageDown', 'Home', 'End'],
    LOST_TEXT: 'The browser has taken the picture\'s WebGL context away: n cubes draws it ' +
               'again when the browser gives it back.',

    modifiers: function(event) {
      return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    },

    // The event's position in CSS pixels of the canvas, to the nearest whole pixel (the page may
    // place the canvas at a fraction of a pixel).
    position: function(event) {
      var box = WebPage.canvas.getBoundingClientRect();
      return [Math.round(event.clientX - box.left), Math.round(event.clientY - box.top)];
    },

    // Runs a call into the program; its exit (Esc, "Quitter") ends the page's part.
    call: function(run) {
      if (WebPage.ended) return 0;
      try {
        return run();
      } catch (e) {
        if (e instanceof ExitStatus) {
          WebPage.end();
          return 0;
        }
        throw e;
      }
    },

    // The program has ended: the page says so and the canvas takes no more input. The picture
    // stays as it was last drawn.
    end: function() {
      WebPage.ended = true;
      WebPage.closeMenu();
      var status = document.getElementById('status');
      if (status) status.textContent = WebPage.ENDED_TEXT;
      WebPage.canvas.classList.add('ended');
      WebPage.canvas.removeAttribute('tabindex');
      WebPage.canvas.blur();
    },

    // ---- the pop-up menu ----

    openMenu: function(x, y, pointerId) {
      if (WebPage.menuLabels.length == 0 || WebPage.menu) return;
      var box = document.createElement('div');
      box.className = 'ncubes-menu';
      box.setAttribute('role', 'menu');
      WebPage.menuLabels.forEach(function(label, index) {
        var entry = document.createElement('div');
        entry.className = 'ncubes-menu-entry';
        entry.setAttribute('role', 'menuitem');
        entry.textContent = label;
        entry.dataset.index = index;
        box.appendChild(entry);
      });
      // In the page's main part (a landmark for a screen reader), or, in full screen, where
      // the screen shows it: in the full-screen element, placed on the screen.
      var canvasBox = WebPage.canvas.getBoundingClientRect();
      var fullscreen = document.fullscreenElement;
      box.style.position = fullscreen ? 'fixed' : 'absolute';
      box.style.left = (canvasBox.left + (fullscreen ? 0 : window.scrollX) + x) + 'px';
      box.style.top = (canvasBox.top + (fullscreen ? 0 : window.scrollY) + y) + 'px';
      (fullscreen || WebPage.canvas.closest('main') || document.body).appendChild(box);
      // The press that opened it may choose an entry on its release, once it has moved.
      WebPage.menu = { box: box, x: x, y: y, pointerId: pointerId, moved: false };
      WebPage.call(function() { Module['_webMenuStatus'](1, x, y); });
    },

    closeMenu: function() {
      var menu = WebPage.menu;
      if (!menu) return;
      menu.box.remove();
      WebPage.menu = null;
    },

    // The entry under the event, or -1.
    entryAt: function(event) {
      var menu = WebPage.menu;
      var entries = menu.box.children;
      for (var i = 0; i < entries.length; ++i) {
        var r = entries[i].getBoundingClientRect();
        if (event.clientX >= r.left && event.clientX < r.right && event.clientY >= r.top &&
            event.clientY < r.bottom)
          return i;
      }
      return -1;
    },

    // Closes the menu, telling the program where the pointer was, and chooses entry `index`
    // when it is one.
    finishMenu: function(event, index) {
      var at = WebPage.position(event);
      WebPage.closeMenu();
      WebPage.call(function() {
        Module['_webMenuStatus'](0, at[0], at[1]);
        if (index >= 0) Module['_webMenuChosen'](index);
      });
    },

    // Closes the menu choosing nothing, the pointer where it opened (Esc).
    dismissMenu: function() {
      var menu = WebPage.menu;
      if (!menu) return;
      WebPage.closeMenu();
      WebPage.call(function() { Module['_webMenuStatus'](0, menu.x, menu.y); });
    },

    highlight: function(event) {
      var index = WebPage.entryAt(event);
      var entries = WebPage.menu.box.children;
      for (var i = 0; i < entries.length; ++i)
        entries[i].classList.toggle('active', i == index);
    },

    // Pointer events while the menu is open are the menu's: a press on an entry chooses it, a
    // press elsewhere closes the menu, and neither goes on to the program; the press that
    // opened it chooses the entry it is released on, once it has moved (a click leaves the
    // menu open).
    menuPointer: function(event) {
      var menu = WebPage.menu;
      event.preventDefault();
      event.stopPropagation();
      var leaving = event.type == 'pointerup' || event.type == 'pointercancel';
      // The gestures see every finger leave, the menu's too.
      if (event.pointerType == 'touch' && leaving) WebPage.touch(2, event);
      if (event.type == 'pointermove') {
        var at = WebPage.position(event);
        if (Math.abs(at[0] - menu.x) > 2 || Math.abs(at[1] - menu.y) > 2) menu.moved = true;
        WebPage.highlight(event);
      } else if (event.type == 'pointerdown') {
        WebPage.swallow(event);
        WebPage.finishMenu(event, WebPage.entryAt(event));
      } else if (event.pointerId === menu.pointerId) {
        menu.pointerId = null;
        var index = WebPage.entryAt(event);
        if (event.type == 'pointerup' && menu.moved && index >= 0) WebPage.finishMenu(event, index);
      }
    },

    // The rest of a press the menu took goes nowhere: its mouse events, or its finger.
    swallowed: {},
    swallow: function(event) {
      var name = event.pointerType == 'mouse' ? 'button' + event.button
                                              : 'pointer' + event.pointerId;
      WebPage.swallowed[name] = true;
    },
    // Whether the event belongs to a press the menu took; its end forgets the press.
    isSwallowed: function(name, ending) {
      if (!WebPage.swallowed[name]) return false;
      if (ending) delete WebPage.swallowed[name];
      return true;
    },

    // ---- input ----

    attach: function(longPressMs) {
      var canvas = WebPage.canvas;
      WebPage.longPressMs = longPressMs;
      canvas.setAttribute('tabindex', '0');
      canvas.style.touchAction = 'none';
      canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });

      // Every pointer event on the page goes to the menu while it is open. A mouse press the
      // menu took ends with its pointerup: the browser sends no mouseup after a pointerdown the
      // menu kept from it, and the next press of that button is the program's again.
      ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'].forEach(function(type) {
        window.addEventListener(type, function(event) {
          if (WebPage.ended) return;
          if (WebPage.menu) {
            WebPage.menuPointer(event);
          } else if (type != 'pointerdown' && type != 'pointermove' &&
                     event.pointerType == 'mouse') {
            WebPage.isSwallowed('button' + event.button, true);
          }
        }, true);
      });

      canvas.addEventListener('pointerdown', function(event) {
        if (WebPage.ended) return;
        canvas.focus({ preventScroll: true });
        if (event.pointerType == 'touch') {
          event.preventDefault();
          WebPage.touch(0, event);
        } else if (event.button == 2 && WebPage.menuLabels.length) {
          // The right button opens the menu where it is pressed; its mouse events are the
          // menu's.
          var at = WebPage.position(event);
          WebPage.swallow(event);
          WebPage.openMenu(at[0], at[1], event.pointerId);
        }
      });
      canvas.addEventListener('mousedown', function(event) {
        if (WebPage.ended) return;
        event.preventDefault();
        canvas.focus({ preventScroll: true });
        if (WebPage.isSwallowed('button' + event.button, false)) return;
        var at = WebPage.position(event);
        if (event.button == 2 && WebPage.menuLabels.length) {
          // A right press while another button is held (no pointerdown of its own).
          WebPage.swallowed['button2'] = true;
          WebPage.openMenu(at[0], at[1], null);
          return;
        }
        WebPage.buttonsHeld |= 1 << event.button;
        WebPage.call(function() {
          Module['_webMouseButton'](event.button, 0, at[0], at[1], WebPage.modifiers(event));
        });
      });
      window.addEventListener('mouseup', function(event) {
        if (WebPage.ended || WebPage.isSwallowed('button' + event.button, true)) return;
        if (!(WebPage.buttonsHeld & (1 << event.button))) return;
        WebPage.buttonsHeld &= ~(1 << event.button);
        var at = WebPage.position(event);
        WebPage.call(function() {
          Module['_webMouseButton'](event.button, 1, at[0], at[1], WebPage.modifiers(event));
        });
      });
      window.addEventListener('mousemove', function(event) {
        if (WebPage.ended || WebPage.menu) return;
        var inside = event.target === canvas;
        if (!WebPage.buttonsHeld && !inside) return;
        var at = WebPage.position(event);
        WebPage.pointer = at;
        WebPage.call(function() {
          Module['_webMouseMotion'](at[0], at[1], WebPage.buttonsHeld ? 1 : 0,
                                    WebPage.modifiers(event));
        });
      });
      canvas.addEventListener('wheel', function(event) {
        if (WebPage.ended) return;
        // A pinch on a trackpad (Ctrl held) would zoom the page: it zooms the picture instead.
        if (event.ctrlKey) event.preventDefault();
        var scale = event.deltaMode == 1 ? 16 : event.deltaMode == 2 ? 400 : 1;
        var at = WebPage.position(event);
        WebPage.call(function() {
          Module['_webWheel'](event.deltaY * scale, at[0], at[1], WebPage.modifiers(event));
        });
      }, { passive: false });

      ['pointermove', 'pointerup', 'pointercancel'].forEach(function(type) {
        canvas.addEventListener(type, function(event) {
          if (WebPage.ended || event.pointerType != 'touch') return;
          event.preventDefault();
          if (WebPage.isSwallowed('pointer' + event.pointerId, type != 'pointermove')) return;
          WebPage.touch(type == 'pointermove' ? 1 : 2, event);
        });
      });

      ['keydown', 'keyup'].forEach(function(type) {
        canvas.addEventListener(type, function(event) {
          if (WebPage.ended || event.metaKey) return;  // Cmd+key is the system's
          var down = type == 'keydown';
          // While the menu is open keys reach nothing, as the desktop's menu under the pointer
          // takes them; Esc closes it, choosing nothing. The release of a key pressed then is
          // the menu's too.
          var menus = WebPage.menu !== null || (!down && WebPage.menuKeys[event.code]);
          if (down && WebPage.menu) WebPage.menuKeys[event.code] = true;
          if (!down) delete WebPage.menuKeys[event.code];
          var taken = WebPage.call(function() {
            var sp = stackSave();
            var key = allocateUTF8OnStack(event.key || '');
            var code = allocateUTF8OnStack(event.code || '');
            var result = Module['_webKey'](down ? 1 : 0, key, code, WebPage.pointer[0],
                                           WebPage.pointer[1], WebPage.modifiers(event),
                                           menus ? 0 : 1);
            stackRestore(sp);
            return result;
          });
          if (menus && event.key == 'Escape' && down) WebPage.dismissMenu();
          // The keys a menu on a page holds for itself do not scroll the page behind it either.
          var plain = !event.ctrlKey && !event.altKey;
          if (menus && plain && WebPage.MENU_KEYS.indexOf(event.key) >= 0) taken = true;
          if (taken || WebPage.ended) event.preventDefault();
        });
      });

      var resized = function() { WebPage.call(function() { Module['_webResized'](); }); };
      new ResizeObserver(resized).observe(canvas);
      WebPage.watchPixelRatio(resized);
      WebPage.attachKeyButtons();
      canvas.focus({ preventScroll: true });
      // The page's own program offers its state to the page's tests (view_state.cpp).
      if (Module['_ncubesViewStateJson']) {
        window.ncubesViewState = function() {
          return JSON.parse(UTF8ToString(Module['_ncubesViewStateJson']()));
        };
      }
    },

    // Calls `changed` whenever devicePixelRatio changes, the window's size left alone (the page
    // zoomed, the window moved to a screen of another density): a query on the resolution of
    // now stops matching then, and the next one is made for the new ratio.
    watchPixelRatio: function(changed) {
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', function() {
        changed();
        WebPage.watchPixelRatio(changed);
      }, { once: true });
    },

    // The page's buttons for the keys a touch screen cannot type (those with data-key and
    // data-code, as a keyboard event names its key, and GLUT's modifier bits in
    // data-modifiers): a press types the key, down and up, through the keyboard's own path.
    attachKeyButtons: function() {
      document.querySelectorAll('button[data-key]').forEach(function(button) {
        button.addEventListener('click', function() {
          var modifiers = Number(button.dataset.modifiers || 0);
          [1, 0].forEach(function(down) {
            WebPage.call(function() {
              var sp = stackSave();
              Module['_webKey'](down, allocateUTF8OnStack(button.dataset.key),
                                allocateUTF8OnStack(button.dataset.code), WebPage.pointer[0],
                                WebPage.pointer[1], modifiers, WebPage.menu ? 0 : 1);
              stackRestore(sp);
            });
          });
        });
      });
    },

    // A touch for the gestures (phase 0 start, 1 move, 2 end). A long press opens the menu
    // after gestures.h's delay, or window.ncubesLongPressMs where a test of the page sets it
    // (a test that drives a gesture on a busy machine gives it room).
    touch: function(phase, event) {
      var box = WebPage.canvas.getBoundingClientRect();
      var x = event.clientX - box.left;
      var y = event.clientY - box.top;
      var id = event.pointerId;
      if (phase == 0) {
        WebPage.canvas.setPointerCapture(id);
        setTimeout(function() {
          WebPage.call(function() { Module['_webTouchHeld'](id); });
          if (WebPage.menu) WebPage.menu.pointerId = id;
        }, window.ncubesLongPressMs || WebPage.longPressMs);
      }
      WebPage.call(function() { Module['_webTouch'](phase, id, x, y); });
    },
  },

  webCreateContext__deps: ['$WebPage', '$Browser'],
  webCreateContext: function() {
    WebPage.canvas = Module['canvas'] || document.getElementById('canvas');
    Module['canvas'] = WebPage.canvas;
    // The desktop's defaults: no antialiasing, no alpha, a depth buffer. The drawing stays in
    // the canvas after the frame, so that a picture of the page can be read back at any time.
    var context = Browser.createContext(WebPage.canvas, true, true, {
      antialias: false, alpha: false, depth: true, stencil: false, preserveDrawingBuffer: true
    });
    if (!context) {
      // Without WebGL the program cannot draw: the page says so, and the program stops here
      // as a program whose main loop has taken over does.
      var status = document.getElementById('status');
      if (status) status.textContent = 'This browser gives the page no WebGL: n cubes cannot draw.';
      throw 'unwind';
    }
  },

  webAttachInput__deps: ['$WebPage'],
  webAttachInput: function(longPressMs) { WebPage.attach(longPressMs); },

  webCanvasWidth__deps: ['$WebPage'],
  webCanvasWidth: function() { return Math.round(WebPage.canvas.getBoundingClientRect().width); },

  webCanvasHeight__deps: ['$WebPage'],
  webCanvasHeight: function() {
    return Math.round(WebPage.canvas.getBoundingClientRect().height);
  },

  webSetBackingStore__deps: ['$WebPage'],
  webSetBackingStore: function(width, height) {
    WebPage.canvas.width = Math.max(width, 1);
    WebPage.canvas.height = Math.max(height, 1);
  },

  webPixelRatio: function() { return window.devicePixelRatio || 1; },

  webFrameDrawn: function() {
    window.ncubesFrames = (window.ncubesFrames || 0) + 1;
    window.ncubesReady = true;
  },

  webMenuAttached__deps: ['$WebPage'],
  webMenuAttached: function(entries) { WebPage.menuLabels = new Array(entries).fill(''); },

  webMenuEntry__deps: ['$WebPage'],
  webMenuEntry: function(index, label) { WebPage.menuLabels[index] = UTF8ToString(label); },

  webOpenMenu__deps: ['$WebPage'],
  webOpenMenu: function(x, y) { WebPage.openMenu(x, y, null); },

  // The GL layer (gl_layer_device.cpp) says the picture's WebGL context is lost, or back.
  webContextLost__deps: ['$WebPage'],
  webContextLost: function(lost) {
    var status = document.getElementById('status');
    if (!status || WebPage.ended) return;
    if (lost) {
      status.textContent = WebPage.LOST_TEXT;
    } else if (status.textContent == WebPage.LOST_TEXT) {
      status.textContent = '';
    }
  },
};

mergeInto(LibraryManager.library, WebLayerLibrary);
