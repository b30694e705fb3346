// The card's questionnaire: the core fields by section, the extension blocks that open on a
// click, the selected bank's own fields and the deal's participants. Every input writes its one
// field into the store, so the values shown are always the store's.
import { memo, startTransition, useCallback, useEffect, useMemo, useState } from "react";
import { Trash2 } from "lucide-react";

import { Button } from "@/components/ui/button";
import { positionInRole } from "@/lib/documents/cardDocuments";
import {
  participantName,
  roleLabel,
  type Participant,
  type ParticipantRole,
} from "@/lib/clients/clientCard";
import { isMarked, type ConfirmedSamples, type ValueMarks } from "@/lib/clients/valueMarks";
import {
  coreFields,
  fieldBlocks,
  fieldSections,
  fieldsOfBlock,
  personFields,
  type FieldBlock,
  type FieldDef,
} from "@/lib/catalogue/fieldCatalogue";
import { FieldInput } from "./FieldInput";

type Values = Readonly<Record<string, string>>;
type OnChange = (fieldId: string, value: string) => void;

const valueOf = (values: Values, id: string): string =>
  typeof values[id] === "string" ? values[id] : "";

/**
 * One person's values and what tells whether they wait for a check: the values taken from
 * documents and not yet checked, and the sample-equal values the broker gave.
 */
interface PersonValues {
  values: Values;
  marks: Readonly<ValueMarks> | undefined;
  confirmed: Readonly<ConfirmedSamples> | undefined;
}

/**
 * One input per field, bound to the person's values; a value taken from a document shows its
 * mark, and a sample-equal value shows as a stand-in unless the broker gave it.
 */
function FieldList({
  fields,
  person,
  onChange,
}: {
  fields: readonly FieldDef[];
  person: PersonValues;
  onChange: OnChange;
}) {
  const { values, marks, confirmed } = person;
  return (
    <div className="flex flex-col gap-2">
      {fields.map((field) => (
        <FieldInput
          key={field.id}
          field={field}
          value={valueOf(values, field.id)}
          fromDocument={isMarked(marks, field.id, valueOf(values, field.id))}
          confirmed={confirmed}
          onChange={onChange}
        />
      ))}
    </div>
  );
}

const coreBySection = fieldSections.map((section) => ({
  section,
  fields: coreFields.filter((f) => f.section === section),
}));

const personBySection = fieldSections
  .map((section) => ({ section, fields: personFields.filter((f) => f.section === section) }))
  .filter((group) => group.fields.length > 0);

function SectionHeading({ children }: { children: string }) {
  return <h3 className="micro mb-2 mt-5">{children}</h3>;
}

/** The count of a block: "filled/all" once something is filled, else the number of fields. */
export function blockCount(block: Pick<FieldBlock, "id">, values: Values): string {
  const fields = fieldsOfBlock(block.id);
  const filled = fields.filter((f) => valueOf(values, f.id).trim() !== "").length;
  return filled > 0 ? `${filled}/${fields.length}` : String(fields.length);
}

const ExtensionBlock = memo(function ExtensionBlock({
  block,
  open,
  person,
  onToggle,
  onChange,
}: {
  block: FieldBlock;
  open: boolean;
  person: PersonValues;
  onToggle(id: string): void;
  onChange: OnChange;
}) {
  return (
    <div data-block={block.id} className="rounded-md border border-border/70">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => onToggle(block.id)}
        className="flex w-full items-center gap-2 px-3 py-2 text-left text-[13px] hover:bg-accent/60"
      >
        <span aria-hidden="true" className="w-3 text-muted-foreground">
          {open ? "▾" : "▸"}
        </span>
        <span className="min-w-0 flex-1 truncate">
          <span className="font-medium">{block.title}</span>
          {block.hint && <span className="text-muted-foreground"> — {block.hint}</span>}
        </span>
        <span className="badge-gray shrink-0">{blockCount(block, person.values)}</span>
      </button>
      {open && (
        <div className="border-t border-border/70 p-3">
          <FieldList fields={fieldsOfBlock(block.id)} person={person} onChange={onChange} />
        </div>
      )}
    </div>
  );
});

/** The title of a participant's box: its name, else its role and number. */
export function participantTitle(
  participant: Participant,
  participants: readonly Participant[],
): string {
  const name = participantName(participant);
  return name !== ""
    ? name
    : `${roleLabel(participant.role)} ${positionInRole(participants, participant.id)}`;
}

function ParticipantBox({
  participant,
  participants,
  fieldsShown,
  onChange,
  onRemove,
}: {
  participant: Participant;
  participants: readonly Participant[];
  /** False for the moment the card first draws: a participant's 68 fields follow it. */
  fieldsShown: boolean;
  onChange(participantId: string, fieldId: string, value: string): void;
  onRemove(participantId: string): void;
}) {
  const change = useCallback(
    (fieldId: string, value: string) => onChange(participant.id, fieldId, value),
    [onChange, participant.id],
  );
  const person = useMemo(
    () => ({
      values: participant.values ?? {},
      marks: participant.fromDocuments,
      confirmed: participant.confirmedSamples,
    }),
    [participant],
  );
  return (
    <div
      data-participant={participant.id}
      // Off screen, the browser neither lays out nor paints the box: with all its fields, a
      // participant would cost every frame of typing elsewhere on the card.
      className="rounded-md border border-border p-3 [contain-intrinsic-size:auto_2400px] [content-visibility:auto]"
    >
      <div className="mb-3 flex items-center gap-2">
        <span className="badge-blue">{roleLabel(participant.role)}</span>
        <span className="min-w-0 flex-1 truncate text-sm font-semibold">
          {participantTitle(participant, participants)}
        </span>
        <Button
          variant="ghost"
          size="icon-sm"
          title="Убрать участника из карточки"
          aria-label="Убрать участника из карточки"
          onClick={() => onRemove(participant.id)}
        >
          <Trash2 />
        </Button>
      </div>
      {fieldsShown &&
        personBySection.map(({ section, fields }) => (
          <div key={section}>
            <SectionHeading>{section}</SectionHeading>
            <FieldList fields={fields} person={person} onChange={change} />
          </div>
        ))}
      <p className="mt-3 text-xs text-muted-foreground">
        Данные созаёмщика/залогодателя заполняются так же, как у заёмщика: паспорт, адреса, работа и
        доход. Документы этого участника помечайте ролью в списке документов.
      </p>
    </div>
  );
}

export interface QuestionnaireProps {
  values: Values;
  /** The borrower's values taken from documents and not yet checked. */
  marks: PersonValues["marks"];
  /** The borrower's sample-equal values that the broker gave. */
  confirmed: PersonValues["confirmed"];
  participants: readonly Participant[];
  /** The selected bank's own fields and its name; none when the bank has none. */
  bankFields: readonly FieldDef[];
  bankName: string;
  onChange: OnChange;
  onParticipantChange(participantId: string, fieldId: string, value: string): void;
  onAddParticipant(role: ParticipantRole): void;
  onRemoveParticipant(participantId: string): void;
}

/** Drawn again only when its values, participants or bank fields change. */
export const Questionnaire = memo(function Questionnaire({
  values,
  marks,
  confirmed,
  participants,
  bankFields,
  bankName,
  onChange,
  onParticipantChange,
  onAddParticipant,
  onRemoveParticipant,
}: QuestionnaireProps) {
  const borrower = useMemo(() => ({ values, marks, confirmed }), [values, marks, confirmed]);
  const [openBlocks, setOpenBlocks] = useState<ReadonlySet<string>>(() => new Set());
  // The card shows first; the participants' fields are drawn right after, as work the browser
  // may interrupt, so that opening a card with participants is not held up by them.
  const [participantFieldsShown, setParticipantFieldsShown] = useState(false);
  useEffect(() => startTransition(() => setParticipantFieldsShown(true)), []);
  const toggle = useCallback(
    (id: string) =>
      setOpenBlocks((open) => {
        const next = new Set(open);
        if (!next.delete(id)) next.add(id);
        return next;
      }),
    [],
  );

  return (
    <div className="flex flex-col">
      {coreBySection.map(({ section, fields }) => (
        <div key={section}>
          <SectionHeading>{section}</SectionHeading>
          <FieldList fields={fields} person={borrower} onChange={onChange} />
        </div>
      ))}

      <SectionHeading>ДОПОЛНИТЕЛЬНЫЕ БЛОКИ</SectionHeading>
      <div className="flex flex-col gap-1.5">
        {fieldBlocks.map((block) => (
          <ExtensionBlock
            key={block.id}
            block={block}
            open={openBlocks.has(block.id)}
            person={borrower}
            onToggle={toggle}
            onChange={onChange}
          />
        ))}
      </div>

      {bankFields.length > 0 && (
        <div data-testid="bank-fields">
          <SectionHeading>{`ПОЛЯ БАНКА ${bankName.toUpperCase()}`}</SectionHeading>
          <FieldList fields={bankFields} person={borrower} onChange={onChange} />
        </div>
      )}

      <SectionHeading>УЧАСТНИКИ СДЕЛКИ</SectionHeading>
      <div className="flex flex-wrap items-center gap-2">
        <Button variant="outline" size="sm" onClick={() => onAddParticipant("co_borrower")}>
          + Созаёмщик
        </Button>
        <Button variant="outline" size="sm" onClick={() => onAddParticipant("mortgagor")}>
          + Залогодатель
        </Button>
        {participants.length === 0 && (
          <span className="text-xs text-muted-foreground">не нужны — блок не открывайте</span>
        )}
      </div>
      <div className="mt-3 flex flex-col gap-3">
        {participants.map((participant) => (
          <ParticipantBox
            key={participant.id}
            participant={participant}
            participants={participants}
            fieldsShown={participantFieldsShown}
            onChange={onParticipantChange}
            onRemove={onRemoveParticipant}
          />
        ))}
      </div>
    </div>
  );
});
