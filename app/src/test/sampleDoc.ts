import type { GeneratedDoc } from "@/lib/documents/generator";

/** A small generated document, numbered so that a test can tell documents and their files apart. */
export const sampleDoc = (n: number): GeneratedDoc => ({
  fileName: `doc_${n}.html`,
  title: `Документ ${n}`,
  bankName: "Банк",
  marked: false,
  bodyHtml: `<div class="doc">документ ${n}</div>`,
});
