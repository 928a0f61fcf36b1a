/* Kestrova: script shared by the media pages. */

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
