/* Kestrova: script shared by the media pages and the input pages. Plain ES5: the consoles'
   browsers are old. */

/* Renders a message into the page's alert template (the element with the id "alert-template")
   and returns the markup. kind: "warning", "error", "information"; anything else is a success. */
function alertMessage(message, kind, caption) {
  var alertClass = "alert alert-success";
  var iconClass = "fa fa-check-circle fa-lg";
  if (kind === "warning") {
    alertClass = "alert alert-warning";
    iconClass = "fa fa-exclamation-circle fa-lg";
  } else if (kind === "error") {
    alertClass = "alert alert-danger";
    iconClass = "fa fa-exclamation-circle fa-lg";
  } else if (kind === "information") {
    alertClass = "alert alert-info";
    iconClass = "fa fa-info-circle fa-lg";
  }
  var template = $("#alert-template").html();
  return Mustache.render(template, {
    alertClass: alertClass,
    iconClass: iconClass,
    caption: caption === undefined || caption === null ? "" : caption,
    message: message
  });
}

/* The screen layout that Kestrova sends the input pages, over their WebSocket or from
   "layout.json": {"version", "profile", "width", "height", "regions": [{"caption", "left", "top",
   "right", "bottom"}]}, the regions in pixels of the GamePad's screen. The layout from a text;
   null when the text is none. */
function parseLayout(text) {
  var layout = null;
  try {
    layout = JSON.parse(text);
  } catch (error) {
    return null;
  }
  return layout && typeof layout.version === "number" && layout.regions instanceof Array ? layout : null;
}

/* The profile's name in the element with the id "profile". */
function showProfile(layout) {
  var line = document.getElementById("profile");
  if (line) {
    line.textContent = layout.profile ? "Profile: " + layout.profile : "";
  }
}

/* The regions as outlined boxes with their captions, in the element with the id "screen": a
   block as large as the GamePad's screen in pixels. The boxes take no touches or clicks. */
function showRegions(layout) {
  var screen = document.getElementById("screen");
  if (!screen) {
    return;
  }
  while (screen.firstChild) {
    screen.removeChild(screen.firstChild);
  }
  for (var i = 0; i < layout.regions.length; i++) {
    var region = layout.regions[i];
    var box = document.createElement("div");
    box.className = "region-box";
    box.style.left = region.left + "px";
    box.style.top = region.top + "px";
    box.style.width = Math.max(region.right - region.left, 0) + "px";
    box.style.height = Math.max(region.bottom - region.top, 0) + "px";
    var caption = document.createElement("span");
    caption.className = "region-caption";
    caption.textContent = region.caption;
    box.appendChild(caption);
    screen.appendChild(box);
  }
}

/* Asks for the layout every interval milliseconds, one request at a time, and calls onLayout
   with each new one; an unchanged layout is answered without a body. */
function pollLayout(interval, onLayout) {
  var request = new XMLHttpRequest();
  var version = null;
  var pending = false;
  var sentAt = 0;
  function ask() {
    var now = new Date().getTime();
    if (pending && now - sentAt < 5 * interval) {
      return;
    }
    if (pending) {
      request.abort();
    }
    pending = true;
    sentAt = now;
    request.open("GET", version === null ? "layout.json" : "layout.json?since=" + version, true);
    request.onreadystatechange = function () {
      if (request.readyState !== 4) {
        return;
      }
      pending = false;
      var layout = request.status === 200 ? parseLayout(request.responseText) : null;
      if (layout) {
        version = layout.version;
        onLayout(layout);
      }
    };
    request.send(null);
  }
  ask();
  return setInterval(ask, interval);
}
