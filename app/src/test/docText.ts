// The text of a printed document as a reader sees it, one block per line, for snapshots that a
// person can review: a table row is its cells joined by " | ", a value cell's mark class is shown
// in braces, and white space is collapsed as the browser would.
export function docText(bodyHtml: string): string {
  const root = document.createElement("div");
  root.innerHTML = bodyHtml;
  // A line break inside a block shows as " / ".
  root.querySelectorAll("br").forEach((br) => br.replaceWith(" / "));
  const lines: string[] = [];
  const squash = (text: string) => text.replace(/\s+/g, " ").trim();
  const cellText = (cell: Element) => {
    const marks = [...cell.classList].filter((c) => c.startsWith("f-"));
    const text = squash(cell.textContent ?? "");
    return marks.length > 0 ? `${text} {${marks.join(" ")}}` : text;
  };
  const walk = (element: Element) => {
    const tag = element.tagName.toLowerCase();
    if (tag === "tr") {
      lines.push([...element.children].map(cellText).join(" | "));
    } else if (tag === "h3") {
      lines.push(`## ${squash(element.textContent ?? "")}`);
    } else if (tag === "p" || (tag === "div" && element.children.length === 0)) {
      const classes = element.className ? `[${element.className}] ` : "";
      lines.push(classes + squash(element.textContent ?? ""));
    } else if (tag === "div" && element.classList.contains("legend")) {
      lines.push(
        `[legend] ${[...element.children].map((chip) => squash(chip.textContent ?? "")).join(" / ")}`,
      );
    } else {
      [...element.children].forEach(walk);
    }
  };
  [...root.children].forEach(walk);
  return lines.join("\n");
}
