import { useEffect, useState } from "react";
import { Link, useLocation } from "react-router";
import {
  BookOpen,
  Columns3,
  Landmark,
  MessageSquarePlus,
  Settings,
  ShieldCheck,
  Users,
  type LucideIcon,
} from "lucide-react";

import { Logo } from "@/components/Logo";
import { getAppInfo } from "@/lib/bridge/commandApi";
import { cn } from "@/lib/format/classNames";

interface NavItem {
  to: string;
  label: string;
  icon: LucideIcon;
  /** True: the row is active only on its exact path. */
  end: boolean;
}

const navItems: readonly NavItem[] = [
  { to: "/", label: "Канбан", icon: Columns3, end: true },
  { to: "/clients", label: "Клиенты", icon: Users, end: false },
  { to: "/banks", label: "Библиотека банков", icon: Landmark, end: false },
  { to: "/wishes", label: "Поддержка", icon: MessageSquarePlus, end: false },
  { to: "/settings", label: "Настройки", icon: Settings, end: false },
  { to: "/help", label: "Инструкция", icon: BookOpen, end: true },
];

/** Whether a row is active on a route path; letter case is ignored. */
function isNavActive(path: string, item: NavItem): boolean {
  const current = path.toLowerCase();
  const target = item.to.toLowerCase();
  if (current === target) return true;
  return !item.end && current.startsWith(`${target}/`);
}

function Sidebar() {
  const { pathname } = useLocation();
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    let alive = true;
    getAppInfo().then(
      (info) => {
        if (alive && info && typeof info.version === "string") setVersion(info.version);
      },
      () => undefined, // the version line simply stays empty
    );
    return () => {
      alive = false;
    };
  }, []);

  return (
    <aside
      data-testid="sidebar"
      className="flex w-14 shrink-0 flex-col bg-[hsl(var(--sidebar-background))] text-[hsl(var(--sidebar-foreground))] lg:w-60"
    >
      <Link
        to="/"
        title="Веллумарк Офлайн"
        className="flex justify-center px-2 pb-4 pt-5 lg:justify-start lg:px-5"
      >
        <span className="lg:hidden">
          <Logo compact />
        </span>
        <span className="hidden lg:block">
          <Logo />
        </span>
      </Link>
      <nav className="flex flex-col gap-1 px-2 lg:px-3">
        {navItems.map((item) => {
          const active = isNavActive(pathname, item);
          const Icon = item.icon;
          return (
            <Link
              key={item.to}
              to={item.to}
              title={item.label}
              aria-current={active ? "page" : undefined}
              className={cn(
                "relative flex items-center justify-center gap-3 rounded-lg py-2.5 text-[14px] transition-colors duration-150 lg:justify-start lg:px-3",
                active
                  ? "bg-white/[0.07] font-semibold text-white"
                  : "hover:bg-white/[0.04] hover:text-white",
              )}
            >
              <span
                aria-hidden="true"
                className={cn(
                  "absolute left-0 top-1/2 h-5 w-[3px] -translate-y-1/2 rounded-r bg-[#ffd43b] transition-opacity",
                  active ? "opacity-100" : "opacity-0",
                )}
              />
              <Icon size={18} strokeWidth={2} className="shrink-0" />
              <span className="hidden lg:inline">{item.label}</span>
            </Link>
          );
        })}
      </nav>
      <div className="mt-auto hidden flex-col gap-3 px-5 pb-6 lg:flex">
        <div className="rounded-xl bg-white/5 p-3 ring-1 ring-white/10">
          <div className="flex items-center gap-2 text-[12px] font-semibold text-white">
            <ShieldCheck size={14} className="text-[#63e6be]" />
            Данные на этом ПК
          </div>
          <p className="mt-1.5 text-[11px] leading-4 text-[hsl(42_10%_60%)]">
            Без облака. Без передачи ПДн разработчику. Офлайн — полностью.
          </p>
        </div>
        <div data-testid="app-version" className="text-[11px] text-[hsl(40_8%_40%)]">
          {version === null ? "" : `десктоп ${version}`}
        </div>
      </div>
    </aside>
  );
}

export { Sidebar, isNavActive, navItems };
export type { NavItem };
