// The card every section of the settings page sits in: an icon and a title over its content.
import type { ReactNode } from "react";
import type { LucideIcon } from "lucide-react";

import { cn } from "@/lib/format/classNames";

export function SettingsSection(props: {
  icon: LucideIcon;
  title: string;
  className?: string;
  children: ReactNode;
}) {
  const Icon = props.icon;
  return (
    <section
      aria-label={props.title}
      className={cn("rounded-xl border border-border bg-card p-4 shadow-sm", props.className)}
    >
      <h2 className="flex items-center gap-2 text-[14px] font-bold">
        <Icon size={15} className="shrink-0 text-muted-foreground" />
        {props.title}
      </h2>
      <div className="mt-2.5">{props.children}</div>
    </section>
  );
}
