import { describe, expect, it } from "vitest";

import { escapeHtml } from "./html";

describe("escapeHtml", () => {
  it("escapes what could open a tag, an entity or an attribute, and leaves the apostrophe alone", () => {
    expect(escapeHtml(`<b>"Рога" & 'Копыта'</b>`)).toBe(
      "&lt;b&gt;&quot;Рога&quot; &amp; 'Копыта'&lt;/b&gt;",
    );
    // An entity already written is escaped again: the text shows as typed.
    expect(escapeHtml("&amp;")).toBe("&amp;amp;");
  });
});
