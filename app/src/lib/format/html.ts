// Text put into HTML that the page builds itself (printed documents, previews).

/** The text as HTML text: "&", "<", ">" and the double quote escaped; the apostrophe is not. */
export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}
