// The core fields of the field catalogue with the figures the readiness counters, the generation
// page and the printed form of a bank without described sections run over.
import { coreFields, type FieldSection } from "./fieldCatalogue";

/** A core field with its label, section and sample value. */
export interface CoreFieldDefault {
  /** Field id. */
  id: string;
  /** Field label. */
  label: string;
  /** Field section. */
  section: FieldSection;
  /** Sample value, when the field has one. */
  defaultValue?: string;
}

/** The core fields in catalogue order. */
export const coreFieldDefaults: readonly CoreFieldDefault[] = coreFields.map((f) =>
  f.defaultValue === undefined
    ? { id: f.id, label: f.label, section: f.section }
    : { id: f.id, label: f.label, section: f.section, defaultValue: f.defaultValue },
);
