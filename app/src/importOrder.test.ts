// @vitest-environment node
// The lint keeps imports flowing one way; these plant an import against it and read what the
// interface's own ESLint configuration says.
import path from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const appDir = path.resolve(import.meta.dirname, "..");
const eslint = new ESLint({ cwd: appDir });

/** The no-restricted-imports messages for `source` as the file `file` of the interface. */
async function refusals(file: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(source, { filePath: path.join(appDir, file) });
  return result.messages
    .filter((message) => message.ruleId === "no-restricted-imports")
    .map((message) => message.message);
}

describe("the import order", () => {
  it.each([
    ["src/lib/format/planted.ts", "@/lib/catalogue/fieldCatalogue", "lib/format comes before"],
    ["src/lib/catalogue/planted.ts", "@/lib/clients/clientCard", "lib/catalogue comes before"],
    ["src/lib/clients/planted.ts", "@/lib/documents/generator", "lib/clients comes before"],
    ["src/lib/documents/planted.ts", "@/pages/Banks", "lib imports nothing from a layer above"],
    ["src/components/ui/planted.tsx", "@/App", "the kit imports nothing from a layer above"],
  ])("refuses %s importing %s", async (file, imported, message) => {
    const found = await refusals(file, `import "${imported}";\n`);
    expect(found).toHaveLength(1);
    expect(found[0]).toContain(message);
  });

  it("lets a feature of lib import those before it", async () => {
    const source = ['import "@/lib/format/dates";', 'import "@/lib/catalogue/bankCatalogue";', ""];
    expect(await refusals("src/lib/documents/planted.ts", source.join("\n"))).toEqual([]);
  });
});
